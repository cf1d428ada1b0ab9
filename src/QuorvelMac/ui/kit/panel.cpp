#include "QuorvelMac/ui/kit/panel.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "QuorvelMac/ui/kit/theme.hpp"

namespace quorvel::ui {

namespace {

constexpr double radius = 12.0;

// A layout asks a panel's height at the width it offers (a vertical stack: its own whole width),
// which a panel of fixed width never takes: its wrapped texts would be counted in fewer lines
// than it shows, and the panel given too little height squeezes its gaps and then its texts.
class PanelBody final : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;

    // `width` is the panel's inside, this layout's margins included.
    int heightForWidth(int width) const override {
        const QWidget* panel = parentWidget();
        const QMargins frame = panel->contentsMargins();
        const int widest = panel->maximumWidth() - frame.left() - frame.right();
        return QVBoxLayout::heightForWidth(std::min(width, widest));
    }
};

}  // namespace

Panel::Panel(Look look, theme::Ink tint, int padding, int spacing, QWidget* parent)
    : QWidget(parent), look_(look), tint_(tint), body_(new PanelBody(this)) {
    // Room for the one-point shadow below the raised panel.
    const int shadow = look == Look::raised ? 2 : 0;
    body_->setContentsMargins(padding, padding, padding, padding + shadow);
    body_->setSpacing(spacing);
    body_->setAlignment(Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void Panel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int shadow = look_ == Look::raised ? 2 : 0;
    const QRectF shape = QRectF(rect()).adjusted(0, 0, 0, -shadow);
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    if (look_ == Look::raised) {
        QPainterPath shadowPath;
        shadowPath.addRoundedRect(shape.translated(0, 1).adjusted(-0.5, 0, 0.5, 1), radius, radius);
        QColor shade = palette().color(QPalette::Shadow);
        shade.setAlphaF(0.05);
        painter.fillPath(shadowPath, shade);
        painter.fillPath(path, theme::controlBackground());
        QColor border = theme::separator();
        border.setAlphaF(0.4 * border.alphaF() + 0.1);
        painter.setPen(QPen(border, 1));
    } else {
        QColor fill = theme::colour(tint_);
        fill.setAlphaF(0.09);
        painter.fillPath(path, fill);
        QColor border = theme::colour(tint_);
        border.setAlphaF(0.35);
        painter.setPen(QPen(border, 1));
    }
    // Stroked inside the edge, so the line does not grow the shape.
    QPainterPath inner;
    inner.addRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.drawPath(inner);
}

}  // namespace quorvel::ui
