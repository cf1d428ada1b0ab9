/*
 * Builds and refreshes one application's card. The constructor lays out the icon, a two-line name,
 * the status pill, the unlock button, the lock switch and a menu, then wires each control to the
 * model. Every read goes through current(), which looks the target up in the model by its stored
 * id. The card therefore shows whatever the model holds now, and does nothing once the id is gone.
 * render() redraws everything, while the ticker calls only renderStatus() with the clock's time.
 * Turning the lock on writes to the model at once; turning it off is handed to applyLoosening as a
 * deferred edit.
 */
#include "QuorvelMac/ui/targets/application_target_card.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "QuorvelMac/model/mac_app_model.hpp"
#include "QuorvelMac/model/mac_settings_relaxation_protection_controller.hpp"
#include "QuorvelMac/ui/format/target_status.hpp"
#include "QuorvelMac/ui/kit/menu_button.hpp"
#include "QuorvelMac/ui/kit/status_pill.hpp"
#include "QuorvelMac/ui/kit/switch.hpp"
#include "QuorvelMac/ui/kit/theme.hpp"
#include "QuorvelMac/ui/kit/visible_ticker.hpp"
#include "QuorvelMac/ui/kit/widgets.hpp"
#include "QuorvelMac/ui/relaxation/relaxation_gate.hpp"

namespace quorvel::ui {

namespace {

// The name's lines beside the icon, above the status pill.
constexpr int nameLines = 2;

// The icon at the given colour saturation (1 unchanged, 0.3 for a switched-off lock).
QPixmap saturated(const QIcon& icon, int side, double saturation) {
    // The image is converted to 32-bit ARGB so that each scan line can be read as an array of QRgb
    // below. The conversion also runs at full saturation, where the loop is skipped.
    QImage image = icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
    if (saturation >= 1.0) {
        return QPixmap::fromImage(image);
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const int grey = qGray(pixel);
            // Each colour channel moves toward the pixel's grey level by the saturation factor.
            // For example, with saturation 0.3, a red of 200 and a grey of 100 give 100 + (200 -
            // 100) * 0.3 = 130. Alpha is kept as it was, so transparent parts stay transparent.
            const auto mix = [&](int channel) {
                return static_cast<int>(grey + (channel - grey) * saturation);
            };
            line[x] = qRgba(mix(qRed(pixel)), mix(qGreen(pixel)), mix(qBlue(pixel)), qAlpha(pixel));
        }
    }
    return QPixmap::fromImage(image);
}

}  // namespace

ApplicationTargetCard::ApplicationTargetCard(MacAppModel& model,
                                             MacSettingsRelaxationProtectionController& controller,
                                             const ViewServices& services, std::string targetId,
                                             std::function<void(const MacLockTarget&)> onRemove,
                                             QWidget* parent)
    : Card(std::nullopt, parent),
      model_(model),
      controller_(controller),
      services_(services),
      targetId_(std::move(targetId)),
      onRemove_(std::move(onRemove)) {
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    icon_ = new QLabel(this);
    icon_->setFixedSize(44, 44);
    icon_->setAlignment(Qt::AlignCenter);
    row->addWidget(icon_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    // A name longer than the card has room for is cut short; the card grows no taller for it.
    name_ = new ElidedLabel(nameLines, this);
    name_->setFont(theme::font(theme::TextStyle::headline));
    theme::setForeground(name_, theme::Ink::primary);
    name_->setObjectName("name");
    texts->addWidget(name_);
    pill_ = new StatusPill(PillContent{}, this);
    texts->addWidget(pill_, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);

    unlock_ = makeButton("解除申請", "iphone", ButtonStyle::bordered, this);
    row->addWidget(unlock_, 0, Qt::AlignVCenter);
    switch_ = new Switch(QString(), this);
    switch_->setAccessibleName("ロック");
    switch_->setToolTip("ロック");
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    more_ = new MenuButton(theme::symbol("ellipsis.circle"), this);
    auto* menu = new QMenu(more_);
    QAction* remove = menu->addAction("ロック対象から外す");
    remove->setObjectName("remove");
    more_->setMenu(menu);
    row->addWidget(more_, 0, Qt::AlignVCenter);
    content()->addLayout(row);

    // Each handler re-reads the target by id at click time. If the target has left the model since
    // the last render, the click does nothing.
    connect(unlock_, &QPushButton::clicked, this, [this] {
        if (const auto target = current()) {
            model_.requestUnlock(*target);
        }
    });
    connect(switch_, &QCheckBox::clicked, this, [this](bool checked) { switchLock(checked); });
    connect(remove, &QAction::triggered, this, [this] {
        // Removal runs only through the owner's callback; with no callback, the menu item does
        // nothing.
        if (const auto target = current(); target && onRemove_) {
            onRemove_(*target);
        }
    });
    // Only the pill follows the clock.
    ticker_ = new VisibleTicker(this, [this] { renderStatus(services_.clock->now()); });
    // The first render runs here, so the card holds the model's state before it is first shown.
    render();
}

// Linear search of the model's list by id. The match is returned as a copy, so callers hold a
// snapshot that later model changes do not alter.
std::optional<MacLockTarget> ApplicationTargetCard::current() const {
    for (const MacLockTarget& target : model_.targets()) {
        if (target.id == targetId_) {
            return target;
        }
    }
    return std::nullopt;
}

void ApplicationTargetCard::render() {
    const auto target = current();
    if (!target) {
        return;
    }
    // A missing icon service or a null icon falls back to the generic app symbol inside the
    // closure below.
    const QIcon icon = services_.applicationIcon ? services_.applicationIcon(*target) : QIcon();
    // A switched-off target gets a greyed icon (saturation 0.3) and secondary ink, and its unlock
    // button is disabled.
    const double saturation = target->enabled ? 1.0 : 0.3;
    // The icon and saturation are captured by value, so the closure does not depend on this call's
    // locals.
    theme::setPicture(icon_, [icon, saturation] {
        return saturated(icon.isNull() ? theme::symbol("app") : icon, 44, saturation);
    });
    name_->setFullText(qs(target->displayName));
    theme::setForeground(name_, target->enabled ? theme::Ink::primary : theme::Ink::secondary);
    unlock_->setEnabled(target->enabled);
    switch_->setChecked(target->enabled);
    renderStatus(services_.clock->now());
}

// The pill is computed from the enabled flag, the model's allow-until value for this id and the
// given time. Nothing changes if the id is no longer in the model.
void ApplicationTargetCard::renderStatus(Date at) {
    if (const auto target = current()) {
        pill_->set(targetCardPill(target->enabled, model_.allowUntil(target->id), at));
    }
}

void ApplicationTargetCard::switchLock(bool enabled) {
    const auto target = current();
    if (!target) {
        return;
    }
    if (enabled) {
        // Turning the lock on is written to the model directly, without passing through
        // applyLoosening.
        model_.setMacAppTargetEnabled(target->id, true);
    } else {
        // The id is taken now: the held-back edit acts on it even if the list changes meanwhile.
        QPointer<MacAppModel> model(&model_);
        const std::string id = target->id;
        applyLoosening(controller_, target->displayName + "のロックを無効にする", [model, id] {
            // The QPointer lets the deferred edit skip itself if the model object is destroyed
            // before the edit runs.
            if (model) {
                model->setMacAppTargetEnabled(id, false);
            }
        });
    }
    // The switch shows the model's value, also while the edit waits for its code.
    render();
}

}  // namespace quorvel::ui
