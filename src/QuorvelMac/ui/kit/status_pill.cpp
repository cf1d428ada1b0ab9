/*
 * Draws a status as a capsule filled with its tone's ink at pillFillOpacity, holding an optional
 * symbol and a caption in that ink. Both constructors and both set overloads end in the QString
 * set. That set stores the text, tone and symbol name, recolours the label, shows or hides the
 * icon and asks for a repaint. paintEvent reads only tone_.
 */
#include "QuorvelMac/ui/kit/status_pill.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "QuorvelMac/ui/kit/text_label.hpp"
#include "QuorvelMac/ui/kit/theme.hpp"

namespace quorvel::ui {

QColor StatusPill::colour(Tone tone) {
    return theme::colour(theme::inkOf(tone));
}

StatusPill::StatusPill(const QString& text, Tone tone, std::optional<QString> systemImage,
                       QWidget* parent)
    : QWidget(parent), tone_(tone), icon_(new QLabel(this)), label_(new TextLabel(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(9, 4, 9, 4);
    row->setSpacing(5);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    label_->setFont(theme::font(theme::TextStyle::caption, QFont::Medium));
    label_->setObjectName("pillText");
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    set(text, tone, std::move(systemImage));
}

void StatusPill::set(const QString& text, Tone tone, std::optional<QString> systemImage) {
    text_ = text;
    tone_ = tone;
    systemImage_ = std::move(systemImage);
    label_->setText(text);
    theme::setForeground(label_, theme::inkOf(tone));
    if (systemImage_) {
        // The symbol is four fifths of the text's line height, in integer arithmetic: a 16-pixel
        // line gives 64 / 5 = 12.
        const int side = label_->fontMetrics().height() * 4 / 5;
        theme::setSymbol(icon_, *systemImage_, side, theme::inkOf(tone));
        icon_->show();
    } else {
        // Without a symbol, the icon is given an empty picture and hidden, so the row holds the
        // text alone.
        theme::setPicture(icon_, [] { return QPixmap(); });
        icon_->hide();
    }
    setAccessibleName(text);
    update();
}

namespace {
std::optional<QString> symbolOf(const PillContent& content) {
    if (!content.systemImage) {
        return std::nullopt;
    }
    return QString::fromStdString(*content.systemImage);
}
}  // namespace

StatusPill::StatusPill(const PillContent& content, QWidget* parent)
    : StatusPill(QString::fromStdString(content.text), content.tone, symbolOf(content), parent) {}

void StatusPill::set(const PillContent& content) {
    set(QString::fromStdString(content.text), content.tone, symbolOf(content));
}

void StatusPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = colour(tone_);
    fill.setAlphaF(theme::pillFillOpacity);
    QPainterPath capsule;
    const QRectF shape(rect());
    // A radius of half the height turns both ends into semicircles. The capsule fills the whole
    // widget, around the row's 9 and 4 margins.
    capsule.addRoundedRect(shape, shape.height() / 2, shape.height() / 2);
    painter.fillPath(capsule, fill);
}

}  // namespace quorvel::ui
