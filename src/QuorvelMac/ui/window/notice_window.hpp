#pragma once

// A small window of Pellorim's own that tells the user one thing, for when the desktop has nowhere
// else to say it (no tray, no notification server): a heading, a text and "OK". It is shown
// without a modal loop, so locking goes on while it is open, and it takes the focus as any new
// window does; "OK", Escape or the window manager's close only close it. As wide as about 26
// characters of its text, as tall as its texts need at that width, in the palette's colours.
#include <QDialog>

namespace quorvel::ui {

class NoticeWindow : public QDialog {
public:
    // The program's name, so that the window says whose it is.
    static constexpr const char* windowTitle = "Pellorim";

    NoticeWindow(const QString& heading, const QString& text, QWidget* parent = nullptr);
};

}  // namespace quorvel::ui
