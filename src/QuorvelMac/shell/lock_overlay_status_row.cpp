/*
 * Lays out a leading widget and a wrapped label as one block centred in the row, optionally drawn
 * on a rounded capsule. block() works out that block's size and place for a width from
 * textWidth(). heightForWidth(), resizeEvent() and paintEvent() all use block(), so the children's
 * places and the painted capsule agree.
 */
#include "QuorvelMac/shell/lock_overlay_status_row.hpp"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "QuorvelMac/ui/kit/text_label.hpp"
#include "QuorvelMac/ui/kit/theme.hpp"

namespace quorvel {

namespace {
// The capsule is the quaternary fill at this opacity again.
constexpr double capsuleOpacity = 0.6;
}  // namespace

LockOverlayStatusRow::LockOverlayStatusRow(QWidget* leading, const QString& text, int gap,
                                           QWidget* parent)
    : QWidget(parent), leading_(leading), label_(new ui::TextLabel(this)), gap_(gap) {
    // The row takes ownership; show() is needed because reparenting hides a widget.
    leading_->setParent(this);
    leading_->show();
    // Texts from data (a failure) are shown as they stand, never as markup (a text label's way).
    label_->setText(text);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignCenter);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LockOverlayStatusRow::setMaximumTextWidth(int width) {
    maximumTextWidth_ = width;
    updateGeometry();
}

void LockOverlayStatusRow::setCapsule(const QMargins& padding) {
    capsule_ = true;
    padding_ = padding;
    updateGeometry();
}

int LockOverlayStatusRow::textWidth(int width) const {
    // What is left after padding, the leading widget and the gap; this may be negative, and the
    // max(1) below keeps the text width positive.
    const int room = width - padding_.left() - padding_.right() - leading_->width() - gap_;
    // One pixel more than the text's advance, so that a text that fits is never wrapped.
    const int natural = label_->fontMetrics().horizontalAdvance(label_->text()) + 1;
    // Example: natural 300, room 250, maximum 280 gives a text width of 250.
    return std::max(1, std::min({natural, room, maximumTextWidth_}));
}

QRect LockOverlayStatusRow::block(int width) const {
    const int text = textWidth(width);
    const int inner = std::max(leading_->height(), label_->heightForWidth(text));
    const QSize size(padding_.left() + leading_->width() + gap_ + text + padding_.right(),
                     padding_.top() + inner + padding_.bottom());
    // Centred only horizontally here; resizeEvent() and paintEvent() move it down to centre it
    // vertically.
    return {QPoint((width - size.width()) / 2, 0), size};
}

int LockOverlayStatusRow::heightForWidth(int width) const {
    return block(width).height();
}

QSize LockOverlayStatusRow::sizeHint() const {
    const int natural = label_->fontMetrics().horizontalAdvance(label_->text()) + 1;
    // Uses the natural text width capped by the maximum, not the room at the current width.
    const int width = padding_.left() + leading_->width() + gap_ +
                      std::min(natural, maximumTextWidth_) + padding_.right();
    return {width, heightForWidth(width)};
}

void LockOverlayStatusRow::resizeEvent(QResizeEvent*) {
    QRect area = block(width());
    // The block is centred in the row's height too (the row may be given more).
    area.moveTop((height() - area.height()) / 2);
    const QRect inside = area.marginsRemoved(padding_);
    const int text = textWidth(width());
    leading_->move(inside.left(), inside.top() + (inside.height() - leading_->height()) / 2);
    // The label is placed against the inside's right edge; the block's width is exactly the sum of
    // its parts, so it lands just after the leading widget and the gap.
    label_->setGeometry(inside.right() + 1 - text, inside.top(), text, inside.height());
}

void LockOverlayStatusRow::paintEvent(QPaintEvent*) {
    if (!capsule_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF area = block(width());
    area.moveTop((height() - area.height()) / 2.0);
    QColor fill = ui::theme::colour(ui::theme::Ink::quaternary);
    // Example: a quaternary alpha of 0.5 becomes 0.3.
    fill.setAlphaF(fill.alphaF() * capsuleOpacity);
    QPainterPath capsule;
    // A radius of half the height gives fully rounded ends.
    capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
    painter.fillPath(capsule, fill);
}

}  // namespace quorvel
