/*
 * Builds the overview pane: three count tiles, a card of the targets now unlocked, a card of
 * connection problems and a card of recent unlocks. The constructor builds the fixed frame once
 * and keeps the inner layouts; each redraw step clears one of those layouts and fills it again
 * from the model. Any of the listed model signals redraws everything at the clock's current time,
 * while the ticker redraws only the counts and the unlocked card, whose remaining times move on
 * without any model change. It also defines the filter of enabled application targets and the
 * gathering of attention facts.
 */
#include "QuorvelMac/ui/overview/overview_dashboard.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "QuorvelMac/model/mac_app_model.hpp"
#include "QuorvelMac/ui/format/target_status.hpp"
#include "QuorvelMac/ui/kit/card.hpp"
#include "QuorvelMac/ui/kit/card_section_heading.hpp"
#include "QuorvelMac/ui/kit/pane_layout.hpp"
#include "QuorvelMac/ui/kit/stat_tile.hpp"
#include "QuorvelMac/ui/kit/status_pill.hpp"
#include "QuorvelMac/ui/kit/theme.hpp"
#include "QuorvelMac/ui/kit/visible_ticker.hpp"
#include "QuorvelMac/ui/kit/widgets.hpp"
#include "QuorvelMac/ui/navigation/sidebar_selection.hpp"

namespace quorvel::ui {

// Keeps the input order and copies each target whose kind is macApp and that is enabled; every
// other kind, and every disabled target, is left out.
std::vector<MacLockTarget> enabledApplicationTargets(const std::vector<MacLockTarget>& targets) {
    std::vector<MacLockTarget> result;
    for (const MacLockTarget& target : targets) {
        if (target.kind == MacLockTarget::Kind::macApp && target.enabled) {
            result.push_back(target);
        }
    }
    return result;
}

AttentionFacts attentionFacts(const MacAppModel& model) {
    // The values are given in the order of AttentionFacts' members. Pairing counts as connected
    // only when its presentation tone is exactly connected.
    return {model.accessibilityPermissionGranted(),
            PairingStatusPresentation(model.pairing()).tone ==
                PairingStatusPresentation::Tone::connected,
            model.bluetoothStatus(), model.nativeHostInstallError().has_value(),
            model.targetStoreError().has_value()};
}

namespace {

// A fixed square label whose picture is produced by a closure holding the icon by value.
QLabel* iconLabel(const QIcon& icon, int side, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(side, side);
    theme::setPicture(label, [icon, side] {
        // A null icon, such as one from a missing icon service, is drawn as the "app" symbol
        // instead.
        return (icon.isNull() ? theme::symbol("app") : icon).pixmap(side, side);
    });
    return label;
}

}  // namespace

OverviewDashboard::OverviewDashboard(MacAppModel& model, SidebarSelection& selection,
                                     const ViewServices& services, QWidget* parent)
    : QWidget(parent), model_(model), selection_(selection), services_(services) {
    auto* pane = PaneLayout::fill(this, "概要", std::nullopt);

    auto* counts = new QHBoxLayout;
    counts->setSpacing(12);
    const char* labels[] = {"ロック対象", "ロック中", "解除中"};
    // The tiles stand for enabled, locked and unlocked targets, in that order; redrawCounts writes
    // them by these same indices.
    for (int i = 0; i < 3; ++i) {
        tiles_[i] = new StatTile("0", labels[i], theme::Ink::secondary, pane);
        counts->addWidget(tiles_[i], 1);
    }
    pane->content()->addLayout(counts);

    // The card itself is kept as well as its content layout, so that redrawUnlocked can hide the
    // whole card when nothing is unlocked.
    auto* unlocked = new Card(std::nullopt, pane);
    unlocked->content()->setSpacing(12);
    unlockedRows_ = unlocked->content();
    unlockedCard_ = unlocked;
    pane->content()->addWidget(unlocked);

    pane->content()->addWidget(new CardSectionHeading("接続", pane));
    auto* connection = new Card(std::nullopt, pane);
    connection->content()->setSpacing(10);
    connectionRows_ = connection->content();
    pane->content()->addWidget(connection);

    pane->content()->addWidget(new CardSectionHeading("最近の解除", pane));
    auto* recent = new Card(std::nullopt, pane);
    recent->content()->setSpacing(10);
    recentRows_ = recent->content();
    pane->content()->addWidget(recent);

    // Each tick re-reads only the allow windows; everything else follows the model's signals.
    ticker_ = new VisibleTicker(this, [this] { redrawTimeline(services_.clock->now()); });
    const auto all = [this] { redraw(services_.clock->now()); };
    for (auto signal :
         {&MacAppModel::targetsChanged, &MacAppModel::allowWindowsChanged,
          &MacAppModel::accessibilityPermissionGrantedChanged, &MacAppModel::pairingChanged,
          &MacAppModel::bluetoothStatusChanged, &MacAppModel::nativeHostInstallErrorChanged,
          &MacAppModel::recentUnlocksChanged}) {
        connect(&model_, signal, this, all);
    }
    // Draws everything once at construction, before any signal arrives.
    all();
}

void OverviewDashboard::redraw(Date at) {
    redrawTimeline(at);
    redrawConnection();
    redrawRecent();
}

void OverviewDashboard::redrawTimeline(Date at) {
    const std::vector<MacLockTarget> enabled = enabledApplicationTargets(model_.targets());
    const auto unlocked = unlockedTargets(
        enabled, [this](const MacLockTarget& target) { return model_.allowUntil(target.id); }, at);
    // Both parts are drawn from the same time and the same list, so the unlocked count always
    // matches the rows shown.
    redrawCounts(enabled.size(), unlocked.size());
    redrawUnlocked(unlocked, at);
}

void OverviewDashboard::redrawCounts(std::size_t enabled, std::size_t unlocked) {
    // Unsigned subtraction of the unlocked targets from the enabled ones: with 5 enabled and 2
    // unlocked the tiles read 5, 3 and 2.
    const std::size_t locked = enabled - unlocked;
    tiles_[0]->set(QString::number(enabled), theme::Ink::primary);
    // A tile showing zero drops to the secondary ink; a nonzero locked count is primary and a
    // nonzero unlocked count is green.
    tiles_[1]->set(QString::number(locked),
                   locked >= 1 ? theme::Ink::primary : theme::Ink::secondary);
    tiles_[2]->set(QString::number(unlocked),
                   unlocked >= 1 ? theme::Ink::green : theme::Ink::secondary);
}

void OverviewDashboard::redrawUnlocked(const std::vector<std::pair<MacLockTarget, Date>>& unlocked,
                                       Date at) {
    clearLayout(unlockedRows_);
    // Hidden rather than left empty when no target is unlocked.
    unlockedCard_->setVisible(!unlocked.empty());
    for (const auto& [target, end] : unlocked) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        // The icon service is optional; without it every row shows the fallback symbol drawn by
        // iconLabel.
        const QIcon icon = services_.applicationIcon ? services_.applicationIcon(target) : QIcon();
        row->addWidget(iconLabel(icon, 28, unlockedCard_), 0, Qt::AlignVCenter);
        auto* name = theme::makeLabel(qs(target.displayName), theme::TextStyle::body,
                                      theme::Ink::primary, unlockedCard_);
        // Replaces the body font that makeLabel set with the same size at Medium weight, which
        // weighted() leaves unchanged.
        name->setFont(theme::font(theme::TextStyle::body, QFont::Medium));
        name->setObjectName("name");
        row->addWidget(name, 1);
        row->addWidget(new StatusPill(unlockedPill(end, at), unlockedCard_), 0, Qt::AlignVCenter);
        unlockedRows_->addLayout(row);
    }
}

void OverviewDashboard::redrawConnection() {
    clearLayout(connectionRows_);
    // The widget that holds the rows' layout is the card, which becomes the parent of every widget
    // added below.
    auto* card = connectionRows_->parentWidget();
    const auto issues = connectionIssues(attentionFacts(model_));
    // With no issues the card shows a single green line instead of an empty list.
    if (issues.empty()) {
        connectionRows_->addWidget(
            makeSymbolLabel("すべて正常です", "checkmark.circle.fill", theme::Ink::green, card));
        return;
    }
    for (const ConnectionIssue& issue : issues) {
        auto* row = new QHBoxLayout;
        row->addWidget(makeSymbolLabel(qs(issue.message), "exclamationmark.triangle.fill",
                                       theme::Ink::orange, card),
                       1);
        // Only an issue that names a destination gets a button; its title falls back to "開く" when
        // the issue gives none.
        if (issue.destination) {
            auto* button =
                makeButton(qs(issue.actionTitle.value_or("開く")), ButtonStyle::bordered, card);
            // Copied out of the optional so that the click handler holds its own value and not a
            // reference into the issue list, which is gone once this drawing returns.
            const SidebarItem destination = *issue.destination;
            connect(button, &QPushButton::clicked, this,
                    [this, destination] { selection_.set(destination); });
            row->addWidget(button, 0, Qt::AlignTop);
        }
        connectionRows_->addLayout(row);
    }
}

void OverviewDashboard::redrawRecent() {
    clearLayout(recentRows_);
    auto* card = recentRows_->parentWidget();
    const auto& recent = model_.recentUnlocks();
    // An empty history shows one secondary placeholder line instead.
    if (recent.empty()) {
        recentRows_->addWidget(theme::makeLabel("履歴はまだありません", theme::TextStyle::body,
                                                theme::Ink::secondary, card));
        return;
    }
    for (const RecentUnlock& entry : recent) {
        auto* row = new QHBoxLayout;
        auto* name = theme::makeLabel(qs(entry.targetName), theme::TextStyle::body,
                                      theme::Ink::primary, card);
        name->setObjectName("name");
        auto* status = theme::makeLabel(qs(entry.status), theme::TextStyle::caption,
                                        theme::Ink::secondary, card);
        status->setObjectName("status");
        // The status stays on one line and keeps its width, while the name takes the row's stretch
        // and wraps.
        status->setWordWrap(false);
        row->addWidget(name, 1);
        row->addWidget(status, 0, Qt::AlignVCenter);
        recentRows_->addLayout(row);
    }
}

}  // namespace quorvel::ui
