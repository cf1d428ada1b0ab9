#include "QuorvelMac/ui/kit/elided_label.hpp"

#include <QEvent>
#include <QResizeEvent>
#include <QTextLayout>
#include <algorithm>

namespace quorvel::ui {

namespace {

// Room far beyond any text's size: only the width given limits a layout.
constexpr int unbounded = 1'000'000;

// The text laid out at `textWidth`, a line break in it taken for a blank (a name needs no line of
// its own for it).
struct Wrapped {
    QString text;
    QTextLayout layout;

    Wrapped(const QString& full, const QFont& font, int textWidth)
        : text(QString(full).replace(QLatin1Char('\n'), QLatin1Char(' '))), layout(text, font) {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(textWidth);
        layout.endLayout();
    }
};

}  // namespace

ElidedLabel::ElidedLabel(int maxLines, QWidget* parent) : TextLabel(parent), maxLines_(maxLines) {
    // The lines are broken here, so that the label shows exactly those that fit.
    setWordWrap(false);
}

void ElidedLabel::setFullText(const QString& text) {
    full_ = text;
    setToolTip(text);
    setAccessibleName(text);
    showFitting();
    updateGeometry();
}

QString ElidedLabel::shownText(int textWidth, int lines) const {
    if (textWidth <= 0 || lines <= 0 || full_.isEmpty())
        return QString();
    const Wrapped wrapped(full_, font(), textWidth);
    QStringList shown;
    for (int i = 0; i < wrapped.layout.lineCount() && i < lines; ++i) {
        const QTextLine line = wrapped.layout.lineAt(i);
        if (i + 1 == lines) {
            // The last line shown takes the rest, cut short when it does not fit.
            shown << fontMetrics().elidedText(wrapped.text.mid(line.textStart()), Qt::ElideRight,
                                              textWidth);
            break;
        }
        shown << wrapped.text.mid(line.textStart(), line.textLength()).trimmed();
    }
    return shown.join(QLatin1Char('\n'));
}

int ElidedLabel::textWidth(int width) const {
    const QMargins margins = contentsMargins();
    return width - margins.left() - margins.right() - 2 * margin();
}

int ElidedLabel::linesNeeded(int textWidth) const {
    if (textWidth <= 0 || full_.isEmpty())
        return 1;
    return std::clamp(Wrapped(full_, font(), textWidth).layout.lineCount(), 1, maxLines_);
}

int ElidedLabel::linesHeight(int textWidth, int lines) const {
    // As the label draws them, with the heights of the fonts that stand in for the label's own
    // (the Japanese glyphs of a Latin font are another font's, often taller, at times shorter),
    // grown to hold the glyphs as every text label is.
    QString shown = shownText(textWidth, lines);
    if (shown.isEmpty())
        shown = QStringLiteral(" ");
    const int drawn = fontMetrics()
                          .boundingRect(QRect(0, 0, unbounded, unbounded), Qt::AlignLeft, shown)
                          .height();
    return roomFor(shown, drawn + verticalMargins());
}

int ElidedLabel::heightForWidth(int width) const {
    const int text = textWidth(width);
    return linesHeight(text, linesNeeded(text));
}

QSize ElidedLabel::sizeHint() const {
    // As wide as the name on one line; as tall as the lines it needs at the width it has, since
    // not every layout asks for the height at a width.
    const int oneLine = fontMetrics().horizontalAdvance(full_) + width() - textWidth(width());
    return QSize(oneLine, heightForWidth(width()));
}

QSize ElidedLabel::minimumSizeHint() const {
    // Any width down to the "…" alone: a long name gives way to the controls beside it.
    const int margins = width() - textWidth(width());
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")) + margins,
                 linesHeight(textWidth(width()), 1));
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    TextLabel::resizeEvent(event);
    showFitting();
    // Another width may need other lines: the height asked for follows.
    if (event->oldSize().width() != width() &&
        heightForWidth(event->oldSize().width()) != heightForWidth(width())) {
        updateGeometry();
    }
}

void ElidedLabel::changeEvent(QEvent* event) {
    TextLabel::changeEvent(event);
    // Another font takes another room: the lines are broken anew.
    if (event->type() == QEvent::FontChange) {
        showFitting();
        updateGeometry();
    }
}

void ElidedLabel::showFitting() {
    // The lines the label's height holds, at least one, no more than the name needs.
    const int text = textWidth(width());
    int lines = linesNeeded(text);
    while (lines > 1 && linesHeight(text, lines) > height())
        --lines;
    setText(shownText(text, lines));
}

}  // namespace quorvel::ui
