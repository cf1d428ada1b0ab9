#pragma once

// A label of plain text whose room holds its text whatever fonts draw it. Qt gives a line the
// height of the fonts that draw it, and a font's glyphs may reach beyond the line it states:
// - a line of Japanese drawn wholly by a stand-in font with a shorter line than the label's font
//   (VL Gothic beside DejaVu Sans) would get less room than the label's font asks for, so the
//   label is never lower than one line of its own font;
// - glyphs that reach above or below the line (VL Gothic's, emboldened or with a Latin
//   descender) would be cut at the label's edge, so the label grows by that reach on both sides
//   and its text is centred in it, as a label's is unless it is told otherwise (a label aligned
//   to its top keeps nothing above its first line).
#include <QLabel>

namespace quorvel::ui {

class TextLabel : public QLabel {
public:
    explicit TextLabel(QWidget* parent = nullptr);
    explicit TextLabel(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    // The label's margins above and below its text.
    int verticalMargins() const;
    // `height`, the room Qt's lines of `text` take, grown so that it holds the text: at least
    // one line of the label's font, and the reach of the glyphs beyond the lines on both sides.
    int roomFor(const QString& text, int height) const;

private:
    // One line of the label's font, with the label's margins.
    int oneLineHeight() const;

    // The reach of the glyphs of the text last measured, in the font it was measured in: the
    // layout asks for the sizes far more often than the text or the font change.
    mutable QString measuredText_;
    mutable QFont measuredFont_;
    mutable int measuredReach_ = 0;
};

}  // namespace quorvel::ui
