/*
 * Sends notifications to the desktop's notification server over the session bus, delayed ones
 * through BootClockDeadlines. schedule and showNow both call remove first, so an identifier has at
 * most one pending deadline or known server id at a time. show sends Notify without waiting and
 * records the server's id in shown_ when the reply comes. generation_ counts removals per
 * identifier: show keeps the count it saw when sending, and a reply that finds the count changed
 * is closed at once instead of recorded.
 */
#include "QuorvelPlatform/usernotifications/freedesktop_notification_center.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QVariantMap>

namespace quorvel {

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
}  // namespace

FreedesktopNotificationCenter::FreedesktopNotificationCenter(const QString& applicationName,
                                                             QObject* parent)
    : QObject(parent),
      bus_(QDBusConnection::sessionBus()),
      applicationName_(applicationName),
      deadlines_(new BootClockDeadlines(this)) {}

bool FreedesktopNotificationCenter::hasServer() const {
    if (!bus_.isConnected() || !bus_.interface())
        return false;
    // A blocking bus call; an error reply reads as not registered, and the activatable names are
    // asked next.
    if (bus_.interface()->isServiceRegistered(service).value())
        return true;
    // Most desktops' servers (dunst, xfce4-notifyd, mate-notification-daemon) are started by the
    // bus on first use: until then the name has no owner, and our Notify call is what starts one.
    const QDBusReply<QStringList> activatable = bus_.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(service);
}

void FreedesktopNotificationCenter::schedule(const std::string& identifier,
                                             const std::string& title, const std::string& body,
                                             double delaySeconds) {
    // This also raises the identifier's generation, so the reply to an earlier Notify still on its
    // way is closed when it arrives.
    remove(identifier);
    // remove() cancels the deadline, so the one that runs is the identifier's current one.
    pending_[identifier] = deadlines_->after(delaySeconds, [this, identifier, title, body] {
        // Erased before show so that a later remove does not cancel a deadline that has already
        // run.
        pending_.erase(identifier);
        show(identifier, title, body);
    });
}

void FreedesktopNotificationCenter::showNow(const std::string& identifier, const std::string& title,
                                            const std::string& body) {
    remove(identifier);
    show(identifier, title, body);
}

void FreedesktopNotificationCenter::show(const std::string& identifier, const std::string& title,
                                         const std::string& body) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}};
    // Notify's arguments in order: application name, replaces id 0 (a new notification), no icon,
    // summary, body, no actions, the hints, and expire timeout -1 (the server's default).
    call << applicationName_ << 0u << QString() << QString::fromStdString(title)
         << QString::fromStdString(body) << QStringList() << hints << -1;
    // operator[] starts an identifier never removed at 0; the count kept here tells the reply
    // whether remove ran since.
    const unsigned long long generation = generation_[identifier];
    // The call does not block; the watcher is a child of this object and deletes itself once the
    // reply is handled.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, identifier, generation](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                QDBusPendingReply<unsigned> reply = *w;
                // An error reply is treated as a refusal: id 0.
                const unsigned id = reply.isError() ? 0u : reply.value();
                // Example: show keeps generation 3, remove raises it to 4 before the reply, the
                // server answers 17: notification 17 is closed, shown_ is left as it is and no
                // signal is sent.
                if (id != 0 && generation_[identifier] != generation) {
                    // Withdrawn while the server was answering.
                    bus_.call(QDBusMessage::createMethodCall(service, path, interface,
                                                             QStringLiteral("CloseNotification"))
                                  << id,
                              QDBus::NoBlock);
                    return;
                }
                if (id != 0)
                    shown_[identifier] = id;
                // Sent with id 0 as well, so a listener learns of refusals and errors too.
                Q_EMIT shown(QString::fromStdString(identifier), id);
            });
}

void FreedesktopNotificationCenter::remove(const std::string& identifier) {
    // Raised even when nothing is pending or shown, since a Notify may be in flight with no id
    // known yet.
    ++generation_[identifier];
    auto pending = pending_.find(identifier);
    if (pending != pending_.end()) {
        deadlines_->cancel(pending->second);
        pending_.erase(pending);
    }
    auto shown = shown_.find(identifier);
    if (shown != shown_.end()) {
        QDBusMessage close = QDBusMessage::createMethodCall(service, path, interface,
                                                            QStringLiteral("CloseNotification"));
        close << shown->second;
        // NoBlock: the close goes out without waiting for the server's answer.
        bus_.call(close, QDBus::NoBlock);
        shown_.erase(shown);
    }
}

// 0 both for an identifier never shown and while its Notify reply has not yet come.
unsigned FreedesktopNotificationCenter::serverId(const std::string& identifier) const {
    auto found = shown_.find(identifier);
    return found == shown_.end() ? 0u : found->second;
}

}  // namespace quorvel

#include "moc_freedesktop_notification_center.cpp"
