#pragma once

// Where the desktop shows no system tray (a window manager alone, GNOME without an AppIndicator
// extension), closing the main window leaves nothing of Pellorim on the screen while it goes on
// locking. There the desktop's notification server tells the user so, and how to open it again:
// once per run, since the user who has read it once knows. Where there is no notification server
// either (a window manager alone), or the server does not take the notification (the bus knows
// one it cannot start, as where the session's bus lacks the display), a small window of
// Pellorim's own says the same. With a tray, the tray icon says as much and nothing is shown.
#include <QMetaObject>
#include <memory>

namespace quorvel {

class FreedesktopNotificationCenter;

namespace ui {
class NoticeWindow;
}

class BackgroundNotice {
public:
    static constexpr const char* identifier = "runs-in-background";
    static constexpr const char* title = "Pellorimはバックグラウンドで動作しています";
    // A later start, however the user starts programs (a launcher, a terminal, the menu where
    // Pellorim is installed), brings the running one's window back: a desktop without a tray
    // often has no application menu to point to.
    static constexpr const char* body =
        "ウィンドウを閉じても、ロック対象のアプリは引き続きロックされます。ウィンドウをもう一度"
        "開くには、最初と同じ方法でPellorimをもう一度起動してください。";

    explicit BackgroundNotice(std::shared_ptr<FreedesktopNotificationCenter> notifications);
    ~BackgroundNotice();

    // The user closed the main window; `trayAvailable`: the desktop shows a system tray now.
    void mainWindowClosed(bool trayAvailable);

private:
    void showWindow();

    std::shared_ptr<FreedesktopNotificationCenter> notifications_;
    // The server's answer to our notification: a refusal (no id) shows the window instead.
    QMetaObject::Connection answer_;
    bool told_ = false;
    // Made when no notification server tells; kept, closed, until the program ends.
    std::unique_ptr<ui::NoticeWindow> window_;
};

}  // namespace quorvel
