#pragma once

// A name that may be far longer than its place (an application's, from its desktop entry). It
// asks for as many lines as it needs at its width, up to `maxLines`, and shows the lines its
// height holds: wrapped between words where it can and anywhere where it must, the last line cut
// short with "…" when the name needs more. The whole name stays the label's tool tip and
// accessible name.
#include <QString>

#include "QuorvelMac/ui/kit/text_label.hpp"

namespace quorvel::ui {

class ElidedLabel : public TextLabel {
public:
    explicit ElidedLabel(int maxLines, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    // The lines shown in `lines` lines at a width of the text's own, joined by line breaks.
    QString shownText(int textWidth, int lines) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int textWidth(int width) const;
    int linesNeeded(int textWidth) const;
    int linesHeight(int textWidth, int lines) const;
    void showFitting();

    int maxLines_;
    QString full_;
};

}  // namespace quorvel::ui
