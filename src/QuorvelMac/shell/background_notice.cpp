#include "QuorvelMac/shell/background_notice.hpp"

#include "QuorvelMac/ui/window/notice_window.hpp"
#include "QuorvelPlatform/usernotifications/freedesktop_notification_center.hpp"

namespace quorvel {

BackgroundNotice::BackgroundNotice(std::shared_ptr<FreedesktopNotificationCenter> notifications)
    : notifications_(std::move(notifications)) {}

BackgroundNotice::~BackgroundNotice() = default;

void BackgroundNotice::mainWindowClosed(bool trayAvailable) {
    if (trayAvailable || told_ || !notifications_)
        return;
    told_ = true;
    // A server the bus would start counts as there, since our call is what starts it; one that
    // then fails to start shows nothing, as it shows none of the re-lock warnings either.
    if (notifications_->hasServer()) {
        notifications_->showNow(identifier, title, body);
        return;
    }
    window_ = std::make_unique<ui::NoticeWindow>(QString::fromUtf8(title), QString::fromUtf8(body));
    window_->show();
    window_->raise();
    window_->activateWindow();
}

}  // namespace quorvel
