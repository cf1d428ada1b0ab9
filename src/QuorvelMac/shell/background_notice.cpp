#include "QuorvelMac/shell/background_notice.hpp"

#include "QuorvelMac/ui/window/notice_window.hpp"
#include "QuorvelPlatform/usernotifications/freedesktop_notification_center.hpp"

namespace quorvel {

BackgroundNotice::BackgroundNotice(std::shared_ptr<FreedesktopNotificationCenter> notifications)
    : notifications_(std::move(notifications)) {
    if (!notifications_)
        return;
    answer_ = QObject::connect(notifications_.get(), &FreedesktopNotificationCenter::shown,
                               [this](const QString& shownIdentifier, unsigned serverId) {
                                   if (serverId == 0 && shownIdentifier == identifier)
                                       showWindow();
                               });
}

BackgroundNotice::~BackgroundNotice() {
    QObject::disconnect(answer_);
}

void BackgroundNotice::mainWindowClosed(bool trayAvailable) {
    if (trayAvailable || told_ || !notifications_)
        return;
    told_ = true;
    // A server the bus would start counts as there, since our call is what starts it; when it
    // then does not start, or takes nothing, its answer brings the window.
    if (notifications_->hasServer()) {
        notifications_->showNow(identifier, title, body);
        return;
    }
    showWindow();
}

void BackgroundNotice::showWindow() {
    if (window_)
        return;
    window_ = std::make_unique<ui::NoticeWindow>(QString::fromUtf8(title), QString::fromUtf8(body));
    window_->show();
    window_->raise();
    window_->activateWindow();
}

}  // namespace quorvel
