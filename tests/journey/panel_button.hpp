#pragma once

// The lock panel's button in a running QuorvelMac's accessibility tree, as a screen reader finds
// it: by its title, the text it shows, which is the action's title for one of the statuses.
#include <QString>
#include <QStringList>
#include <optional>

#include "QuorvelMac/shell/lock_overlay_presentation.hpp"
#include "desktop/accessibility_tree.hpp"

namespace quorvel::journeytest {

inline std::optional<testing::AccessibilityTree::Node> findPanelButton(
    testing::AccessibilityTree& tree, const testing::AccessibilityTree::Node& application) {
    using Status = LockOverlayState::Status;
    QStringList titles;
    for (const Status& status :
         {Status::locked(), Status::requesting(), Status::confirmingIPhoneDelivery(),
          Status::waitingForIPhone(Date{0}), Status::approved(Date{0}), Status::failed("")}) {
        titles << QString::fromStdString(LockOverlayActionPresentation(status).title);
    }
    return tree.find(application, [&](const testing::AccessibilityTree::Node& node) {
        return tree.role(node) == "push button" && titles.contains(tree.name(node));
    });
}

}  // namespace quorvel::journeytest
