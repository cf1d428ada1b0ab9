#include "QuorvelMac/shell/background_notice.hpp"

#include "QuorvelPlatform/logging/log_categories.hpp"
#include "QuorvelPlatform/usernotifications/freedesktop_notification_center.hpp"

namespace quorvel {

BackgroundNotice::BackgroundNotice(std::shared_ptr<FreedesktopNotificationCenter> notifications)
    : notifications_(std::move(notifications)) {}

void BackgroundNotice::mainWindowClosed(bool trayAvailable) {
    if (trayAvailable || told_ || !notifications_)
        return;
    told_ = true;
    if (!notifications_->hasServer()) {
        qCWarning(lcShell,
                  "the main window was closed on a desktop without a system tray or a "
                  "notification server: nothing says that Pellorim goes on locking");
        return;
    }
    notifications_->showNow(identifier, title, body);
}

}  // namespace quorvel
