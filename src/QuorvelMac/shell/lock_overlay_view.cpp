/*
 * Lays out and paints the lock panel's content: a centred rounded card holding the target's icon,
 * its name, a status block and an action button, over a window-coloured background. setState
 * records the state, rebuilds the status block and button only when the status differs, then calls
 * fitToSize. fitToSize walks the kSteps table from roomiest to tightest. For each step, applyStep
 * scales fonts and hides parts, and cardHeight measures the result. The first step whose card
 * fits, or the last one, is placed by placeCard. A status change also fades the new block in, and
 * the icon is greyed while a request is in flight.
 */
#include "QuorvelMac/shell/lock_overlay_view.hpp"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <algorithm>

#include "QuorvelMac/shell/lock_overlay_action_button.hpp"
#include "QuorvelMac/shell/lock_overlay_presentation.hpp"
#include "QuorvelMac/shell/lock_overlay_status_row.hpp"
#include "QuorvelMac/ui/kit/busy_indicator.hpp"
#include "QuorvelMac/ui/kit/text_label.hpp"
#include "QuorvelMac/ui/kit/theme.hpp"

namespace quorvel {

namespace theme = ui::theme;
using theme::Ink;

namespace {

using Kind = LockOverlayState::Status::Kind;

// Upper bounds in pixels: the card never grows wider than kCardWidth, and the button and failure
// text are capped inside it. kSymbolSide is the side of every status symbol and of the spinner.
constexpr int kCardWidth = 480;
constexpr int kButtonWidth = 320;
constexpr int kFailureWidth = 420;
constexpr int kSymbolSide = 16;

// Ordered from the most generous layout to the tightest; fitToSize relies on this order and stops
// at the first entry that fits, using the last one even when it overflows.
constexpr LockOverlayView::Step kSteps[] = {
    {32, 48, 40, 20, 84, 52, 44, 1.6, 1.0, true, true, true},
    {16, 24, 20, 12, 56, 40, 40, 1.6, 1.0, true, true, true},
    {8, 12, 10, 8, 0, 0, 36, 1.3, 1.0, true, true, true},
    {4, 8, 6, 4, 0, 0, 28, 1.0, 0.85, false, true, true},
    {4, 8, 6, 4, 0, 0, 28, 1.0, 0.85, false, false, true},
    {2, 6, 4, 3, 0, 0, 24, 1.0, 0.7, false, false, false},
};

// The palette's shadow colour at an opacity.
QColor shadow(double opacity) {
    // Read from the application palette on each call, so a scheme change is picked up the next
    // time a shadow colour is asked for.
    QColor colour = QGuiApplication::palette().color(QPalette::Shadow);
    colour.setAlphaF(opacity);
    return colour;
}

// The card's rounded rectangle: filled in the control background colour with a thin separator
// border.
void paintCardShape(QWidget* widget) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Inset by half a pixel so the 1-pixel border stroke lies inside the widget's rectangle
    // instead of being clipped at its edges.
    path.addRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    painter.fillPath(path, theme::controlBackground());
    QColor separator = theme::separator();
    // The separator is halved in alpha, so the border keeps the theme's hue but at half its
    // opacity.
    separator.setAlphaF(separator.alphaF() * 0.5);
    painter.setPen(QPen(separator, 1));
    painter.drawPath(path);
}

// The card's shadow: the same shape, behind the card, casting the shadow. It is a sibling of the
// card rather than an effect on it, because Qt misplaces or drops the effects of a child inside a
// widget that has an effect (the status fade, the button's dimming).
class CardShadow final : public QWidget {
public:
    explicit CardShadow(QWidget* parent)
        : QWidget(parent), effect_(new QGraphicsDropShadowEffect(this)) {
        // The shadow sits under the card and must not take clicks meant for whatever lies beneath
        // it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        effect_->setBlurRadius(28);
        effect_->setOffset(0, 10);
        setGraphicsEffect(effect_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The colour is refreshed on every paint, so the shadow follows a palette change whenever
        // the widget repaints.
        effect_->setColor(shadow(0.22));
        paintCardShape(this);
    }

private:
    QGraphicsDropShadowEffect* effect_;
};

// The card, which keeps its shadow under it wherever the view puts it.
class Card final : public QWidget {
public:
    // The shadow is created with the card's parent, making it a sibling of the card. lower() puts
    // it below every other child of that parent.
    explicit Card(QWidget* parent) : QWidget(parent), shadow_(new CardShadow(parent)) {
        shadow_->lower();
    }

protected:
    void paintEvent(QPaintEvent*) override { paintCardShape(this); }
    // Both handlers copy the card's geometry to the shadow, so the two shapes coincide after any
    // move or resize made by placeCard.
    void moveEvent(QMoveEvent*) override { shadow_->setGeometry(geometry()); }
    void resizeEvent(QResizeEvent*) override { shadow_->setGeometry(geometry()); }

private:
    CardShadow* shadow_;
};

// Every text of the panel is shown as it stands: a target's name and a failure come from data,
// and "<b>Editor</b>" is a name, not markup.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new ui::TextLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// The font a text of the panel takes at the step's scale, from the one it was made with.
void setBaseFont(QWidget* widget, const QFont& font) {
    // The unscaled font is kept as a property so that scaleFont always scales from it: with a 13
    // pt base, a scale of 0.85 gives 11.05 pt every time instead of shrinking again on each call.
    widget->setProperty("baseFont", font);
    widget->setFont(font);
}

void scaleFont(QWidget* widget, double scale) {
    // A widget never given a base font yields a default QFont here, so every text that applyStep
    // scales must first pass through setBaseFont.
    QFont font = widget->property("baseFont").value<QFont>();
    font.setPointSizeF(font.pointSizeF() * scale);
    widget->setFont(font);
}

QLabel* symbolPicture(const std::string& symbol, Ink ink, QWidget* parent) {
    auto* picture = new QLabel(parent);
    // The label is fixed to the same square the symbol is rendered at, so rows line up whatever
    // the text's size.
    picture->setFixedSize(kSymbolSide, kSymbolSide);
    theme::setSymbol(picture, QString::fromStdString(symbol), kSymbolSide, ink);
    return picture;
}

// A status row of a symbol and a text, both in the ink, the text in the given font.
LockOverlayStatusRow* symbolRow(const QString& text, const std::string& symbol, Ink ink,
                                const QFont& font, QWidget* parent) {
    // The picture is made without a parent and handed to the row along with the text and a gap of
    // 6.
    auto* row = new LockOverlayStatusRow(symbolPicture(symbol, ink, nullptr), text, 6, parent);
    row->label()->setProperty("symbol", QString::fromStdString(symbol));
    theme::setForeground(row->label(), ink);
    setBaseFont(row->label(), font);
    return row;
}

// Desaturates an image: 1.0 keeps the colours, 0.0 gives grey.
QPixmap saturated(const QPixmap& pixmap, double saturation) {
    // A saturation of 1.0 or more, or an empty pixmap, is returned untouched, so the common case
    // costs no conversion.
    if (saturation >= 1.0 || pixmap.isNull())
        return pixmap;
    // Converted to straight (non-premultiplied) 32-bit ARGB so each scan line can be read as QRgb
    // values and colour channels mixed without the alpha.
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            // Rec. 709 luma weights. For the pixel (200, 100, 50) the grey is 117.65; at
            // saturation 0.4, red becomes 117.65 + 82.35 × 0.4 ≈ 150.6, rounded to 151, green 111
            // and blue 91. Alpha is unchanged.
            const double grey = 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p);
            auto mix = [&](int c) {
                // Adding 0.5 before truncation rounds to nearest, and qBound keeps the result in a
                // byte for saturations below 0 or above 1.
                return qBound(0, int(grey + (c - grey) * saturation + 0.5), 255);
            };
            line[x] = qRgba(mix(qRed(p)), mix(qGreen(p)), mix(qBlue(p)), qAlpha(p));
        }
    }
    QPixmap result = QPixmap::fromImage(image);
    // The input's ratio is carried over, so the result is drawn at the same logical size as the
    // source.
    result.setDevicePixelRatio(pixmap.devicePixelRatio());
    return result;
}

}  // namespace

LockOverlayView::LockOverlayView(IconSource icons, QWidget* parent)
    : QWidget(parent), icons_(std::move(icons)) {
    // The background is filled by paintEvent instead.
    setAutoFillBackground(false);
    card_ = new Card(this);
    card_->setObjectName("mac-lock-card");

    icon_ = new QLabel(card_);
    icon_->setObjectName("mac-lock-icon");
    icon_->setAlignment(Qt::AlignCenter);
    // The effect is parented to the icon label, which takes it over through setGraphicsEffect.
    auto* iconShadow = new QGraphicsDropShadowEffect(icon_);
    iconShadow->setColor(shadow(0.18));
    iconShadow->setBlurRadius(10);
    iconShadow->setOffset(0, 5);
    icon_->setGraphicsEffect(iconShadow);
    // Re-applies the shadow colour when the colour scheme changes, since shadow() reads the
    // palette only when called.
    theme::followScheme(iconShadow, QStringLiteral("colour"),
                        [iconShadow] { iconShadow->setColor(shadow(0.18)); });

    name_ = plainLabel(QString(), card_);
    name_->setObjectName("mac-lock-name");
    setBaseFont(name_, theme::weighted(name_->font(), QFont::DemiBold));

    statusBlock_ = new QWidget(card_);
    statusBlock_->setObjectName("mac-lock-status");

    button_ = new LockOverlayActionButton(card_);
    button_->setObjectName("mac-lock-unlock-request-button");
    // Records the button's starting font as its base, so applyStep can scale it like the texts.
    setBaseFont(button_, button_->font());
    connect(button_, &QPushButton::clicked, this, [this] {
        // The callback's work sets a new state, and with it a new callback, while it runs: run a
        // copy, which outlives that replacement.
        const std::function<void()> onUnlock = onUnlock_;
        if (onUnlock)
            onUnlock();
    });
}

void LockOverlayView::applyStep(const Step& step) {
    icon_->setVisible(step.icon > 0);
    // The pixmap is rendered at icon_'s size, so it is drawn again only when a step changes that
    // size, and only once a state exists to draw.
    if (step.icon > 0 && icon_->width() != step.icon) {
        icon_->resize(step.icon, step.icon);
        if (state_)
            updateIcon(state_->target, state_->status);
    }
    name_->setVisible(step.name);
    scaleFont(name_, step.nameScale);
    // Rows carry their text in a child label, which is what gets scaled; a plain element such as
    // the message is scaled itself.
    for (QWidget* element : elements_) {
        auto* row = qobject_cast<LockOverlayStatusRow*>(element);
        scaleFont(row ? row->label() : element, step.textScale);
        // Only the message may be hidden by a step; every other element stays visible.
        element->setVisible(element != message_ || step.message);
    }
    scaleFont(button_, step.textScale);
    button_->setMinimumButtonHeight(step.button);
    button_->setSymbolShown(step.buttonSymbol);
}

int LockOverlayView::elementHeight(const Step& step, QWidget* element, int inside) const {
    // heightForWidth returns -1 for widgets without height-for-width, so the step's minimum then
    // decides.
    return std::max(step.element, element->heightForWidth(inside));
}

int LockOverlayView::cardHeight(const Step& step, int width) const {
    // Mirrors placeCard's arithmetic without moving anything. With paddingY 20, spacing 10 and
    // parts of 48, 22, 60 and 36, the total is 40 + 3 × 10 + 166 = 236.
    const int inside = width - 2 * step.paddingX;
    QList<int> heights;
    if (step.icon > 0)
        heights << step.icon;
    if (step.name)
        heights << name_->heightForWidth(inside);
    int block = 0;
    int shown = 0;
    for (QWidget* element : elements_) {
        if (element == message_ && !step.message)
            continue;
        // Gaps inside the status block are capped at 8 pixels, unlike the gaps between the card's
        // parts.
        block +=
            (shown++ > 0 ? std::min(8, step.spacing) : 0) + elementHeight(step, element, inside);
    }
    heights << block << button_->heightForWidth(std::min(kButtonWidth, inside));
    // One spacing per gap between the parts, plus padding above and below.
    int total = 2 * step.paddingY + step.spacing * (int(heights.size()) - 1);
    for (const int height : heights)
        total += height;
    return total;
}

void LockOverlayView::placeCard(const Step& step, int width, int height) {
    const int inside = width - 2 * step.paddingX;
    int y = step.paddingY;
    if (step.icon > 0) {
        // The icon is centred horizontally; the name and status block span the full inner width.
        icon_->setGeometry((width - step.icon) / 2, y, step.icon, step.icon);
        y += step.icon + step.spacing;
    }
    if (step.name) {
        const int nameHeight = name_->heightForWidth(inside);
        name_->setGeometry(step.paddingX, y, inside, nameHeight);
        y += nameHeight + step.spacing;
    }
    int top = 0;
    for (QWidget* element : elements_) {
        // The visibility set by applyStep decides here, so applyStep must run for the same step
        // before placeCard.
        if (!element->isVisibleTo(statusBlock_))
            continue;
        // Coordinates are relative to statusBlock_, starting at 0, with the same capped gap
        // cardHeight counted.
        const int elementTop = top > 0 ? top + std::min(8, step.spacing) : 0;
        const int elementHeight = this->elementHeight(step, element, inside);
        element->setGeometry(0, elementTop, inside, elementHeight);
        top = elementTop + elementHeight;
    }
    // The block's height is the bottom of its last visible element, or 0 when none is visible.
    statusBlock_->setGeometry(step.paddingX, y, inside, top);
    y += top + step.spacing;
    const int buttonWidth = std::min(kButtonWidth, inside);
    button_->setGeometry((width - buttonWidth) / 2, y, buttonWidth,
                         button_->heightForWidth(buttonWidth));
    // Centred in the view; on the last step a card taller than the view gets a negative y and is
    // clipped equally at top and bottom.
    card_->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

void LockOverlayView::fitToSize() {
    // The first step that fits; past the last one nothing more can give way.
    const int last = int(std::size(kSteps)) - 1;
    for (step_ = 0; step_ <= last; ++step_) {
        const Step& step = kSteps[step_];
        applyStep(step);
        // With a 600-pixel view and an outer margin of 32, the width is min(480, 536) = 480; with
        // a 400-pixel view it is 336.
        const int width = std::min(kCardWidth, this->width() - 2 * step.outer);
        // step_ keeps the index of the step used, as the loop returns from inside.
        if (cardHeight(step, width) <= height() - 2 * step.outer || step_ == last) {
            placeCard(step, width, cardHeight(step, width));
            return;
        }
    }
}

void LockOverlayView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The layout is recomputed on every resize, since the step that fits depends on both
    // dimensions.
    fitToSize();
}

void LockOverlayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The view's whole area takes the window colour; only the card and its shadow draw above it.
    painter.fillRect(rect(), theme::windowBackground());
}

void LockOverlayView::setState(const LockOverlayState& state, std::function<void()> onUnlock) {
    // Comparisons are taken before state_ is overwritten; on the first call both count as changed.
    const bool statusChanged = !state_ || !(state_->status == state.status);
    const bool targetChanged = !state_ || !(state_->target == state.target);
    onUnlock_ = std::move(onUnlock);
    state_ = state;
    name_->setText(QString::fromStdString(state.target.displayName));
    // The name is always refreshed, but the status block and button are rebuilt only on a status
    // change, which keeps an unchanged status from fading in again.
    if (statusChanged) {
        rebuildStatusBlock(state.status);
        updateButton(state.status);
    }
    // Runs after the rebuild so new elements get the step's fonts and visibility before placement.
    // Runs before updateIcon so the icon is drawn at the step's size.
    fitToSize();
    if (targetChanged || statusChanged)
        updateIcon(state.target, state.status);
    if (!statusChanged)
        return;
    // A status change fades the new block in, ease-in-out over 0.2 s.
    auto* fade = new QGraphicsOpacityEffect(statusBlock_);
    // Installing a new effect makes Qt delete the previous fade effect on the block.
    statusBlock_->setGraphicsEffect(fade);
    // Parented to the block and deleted when stopped, so nothing lingers after the 200 ms fade.
    auto* animation = new QPropertyAnimation(fade, "opacity", statusBlock_);
    animation->setDuration(200);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void LockOverlayView::updateIcon(const MacLockTarget& target,
                                 const LockOverlayState::Status& status) {
    // The icon is desaturated to 0.4 while a request is in flight, and in full colour otherwise.
    iconSaturation_ = isRequestInFlight(status) ? 0.4 : 1.0;
    // The generic "app" symbol is drawn in the text colour: it is drawn again in a new scheme.
    theme::setPicture(icon_, [this, target, saturation = iconSaturation_] {
        // The target and saturation are captured by value, while the size and pixel ratio are read
        // at draw time. An empty icon source gives a null pixmap, which saturated passes through.
        const QIcon icon = icons_ ? icons_(target) : QIcon();
        return saturated(icon.pixmap(icon_->size(), devicePixelRatioF()), saturation);
    });
}

void LockOverlayView::updateButton(const LockOverlayState::Status& status) {
    button_->setPresentation(LockOverlayActionPresentation(status));
}

void LockOverlayView::rebuildStatusBlock(const LockOverlayState::Status& status) {
    // Deleting the old elements also deletes the old message, so message_ is cleared to keep
    // applyStep and cardHeight from comparing against a dead pointer.
    qDeleteAll(elements_);
    elements_.clear();
    message_ = nullptr;
    const auto addMessage = [this](const QString& text) {
        message_ = plainLabel(text, statusBlock_);
        message_->setObjectName("mac-lock-status-message");
        theme::setForeground(message_, Ink::secondary);
        setBaseFont(message_, theme::font(theme::TextStyle::callout));
        elements_ << message_;
    };
    // Each branch appends a title row first and, where there is one, the message after it.
    switch (status.kind) {
        case Kind::locked: {
            auto* pill =
                symbolRow(QStringLiteral("ロック中"), "lock.fill", Ink::secondary,
                          theme::font(theme::TextStyle::callout, QFont::Medium), statusBlock_);
            pill->setCapsule(QMargins(12, 6, 12, 6));
            pill->label()->setObjectName("mac-lock-status-title");
            elements_ << pill;
            addMessage(QStringLiteral("解除するには、iPhoneでミッションをクリアしてください。"));
            break;
        }
        case Kind::requesting:
        case Kind::confirmingIPhoneDelivery:
        case Kind::waitingForIPhone: {
            const LockOverlayStatusPresentation presentation(status);
            auto* spinner = new ui::BusyIndicator(kSymbolSide);
            spinner->setObjectName("mac-lock-spinner");
            auto* row = new LockOverlayStatusRow(
                spinner, QString::fromStdString(presentation.title), 10, statusBlock_);
            QLabel* title = row->label();
            title->setObjectName("mac-lock-status-title");
            title->setProperty("prominent", presentation.isTitleProminent);
            theme::setForeground(title,
                                 presentation.isTitleProminent ? Ink::primary : Ink::secondary);
            setBaseFont(title, theme::font(theme::TextStyle::body));
            elements_ << row;
            // The message appears only when the presentation supplies one, so the block may hold a
            // single row.
            if (presentation.message)
                addMessage(QString::fromStdString(*presentation.message));
            break;
        }
        case Kind::approved: {
            auto* row = symbolRow(QStringLiteral("解除されました"), "checkmark.circle.fill",
                                  Ink::green, theme::font(theme::TextStyle::body), statusBlock_);
            row->label()->setObjectName("mac-lock-status-title");
            elements_ << row;
            break;
        }
        case Kind::failed: {
            // Long messages take the width there is, up to 420, and wrap there, centred, the symbol
            // right beside them.
            auto* row =
                symbolRow(QString::fromStdString(status.message), "exclamationmark.triangle.fill",
                          Ink::orange, theme::font(theme::TextStyle::body), statusBlock_);
            row->label()->setObjectName("mac-lock-status-title");
            // Long failure texts wrap at kFailureWidth.
            row->setMaximumTextWidth(kFailureWidth);
            elements_ << row;
            break;
        }
    }
    // Children added to an already shown block stay hidden until shown explicitly. applyStep may
    // then hide the message again for a tight step.
    for (QWidget* element : elements_)
        element->show();
}

}  // namespace quorvel
