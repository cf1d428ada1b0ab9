#include "QuorvelMac/ui/kit/text_label.hpp"

#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace quorvel::ui {

namespace {

// How far the glyphs of `text` reach beyond the line Qt lays them in, above or below, whichever
// is further: 0 where the fonts' lines hold their glyphs. The text is taken as one line, whose
// line is as high as the highest of its fonts' and whose glyphs are all of the text's, so that
// the reach of any line of it is covered.
int glyphReach(const QString& text, const QFont& font) {
    if (text.isEmpty()) {
        return 0;
    }
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    // The glyphs' own extent, from the baseline (negative upwards).
    const QRect ink = QFontMetrics(font).boundingRect(text);
    const double above = -(line.ascent() + ink.top());
    const double below = ink.top() + ink.height() - line.descent();
    return std::max(0, static_cast<int>(std::ceil(std::max(above, below))));
}

}  // namespace

TextLabel::TextLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

TextLabel::TextLabel(const QString& text, QWidget* parent) : TextLabel(parent) {
    setText(text);
}

int TextLabel::verticalMargins() const {
    const QMargins margins = contentsMargins();
    return margins.top() + margins.bottom() + 2 * margin();
}

int TextLabel::oneLineHeight() const {
    return fontMetrics().height() + verticalMargins();
}

int TextLabel::roomFor(const QString& text, int height) const {
    if (text.isEmpty()) {
        return height;
    }
    if (text != measuredText_ || font() != measuredFont_) {
        measuredText_ = text;
        measuredFont_ = font();
        measuredReach_ = glyphReach(text, font());
    }
    return std::max(height + 2 * measuredReach_, oneLineHeight());
}

QSize TextLabel::sizeHint() const {
    QSize size = QLabel::sizeHint();
    size.setHeight(roomFor(text(), size.height()));
    return size;
}

QSize TextLabel::minimumSizeHint() const {
    QSize size = QLabel::minimumSizeHint();
    size.setHeight(roomFor(text(), size.height()));
    return size;
}

int TextLabel::heightForWidth(int width) const {
    return roomFor(text(), QLabel::heightForWidth(width));
}

}  // namespace quorvel::ui
