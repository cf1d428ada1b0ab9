#include "QuorvelPlatform/bluetooth/bluez_adapter_monitor.hpp"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaObject>
#include <QPointer>

#include "QuorvelPlatform/bluetooth/bluez_dbus.hpp"
#include "QuorvelPlatform/logging/log_categories.hpp"

namespace quorvel::bluetooth {
namespace {

const QString accessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
// The bus's answer when no service file names org.bluez: BlueZ is not installed.
const QString serviceUnknown = QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown");

// Runs `handle` with the reply once it arrives, unless `owner` is gone by then.
template <typename Handle>
void onReply(QObject* owner, const QDBusPendingCall& call, Handle handle) {
    auto* watcher = new QDBusPendingCallWatcher(call, owner);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner,
                     [watcher, handle = std::move(handle)] {
                         watcher->deleteLater();
                         handle(watcher->reply());
                     });
}

QDBusMessage busDriverCall(const char* member) {
    return QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QLatin1String(member));
}

// `what` ends with the word that leads to "the system bus at …".
void report(const char* what, const QString& errorName, const QString& errorMessage) {
    qCWarning(lcBluez, "%s the system bus at %s: %s: %s", what,
              qUtf8Printable(bluez::systemBusAddress()), qUtf8Printable(errorName),
              qUtf8Printable(errorMessage));
}

}  // namespace

BlueZAdapterMonitor::BlueZAdapterMonitor(QDBusConnection bus,
                                         std::function<void(AdapterState)> changed,
                                         std::filesystem::path kernelAdapters, QObject* parent)
    : QObject(parent),
      bus_(std::move(bus)),
      changed_(std::move(changed)),
      kernelAdapters_(std::move(kernelAdapters)),
      watcher_(bluez::serviceName, bus_, QDBusServiceWatcher::WatchForOwnerChange) {
    bluez::registerDBusTypes();
    connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &BlueZAdapterMonitor::onOwnerChanged);
    ownerDeadline_.setSingleShot(true);
    ownerDeadline_.setInterval(ownerPatience);
    connect(&ownerDeadline_, &QTimer::timeout, this, &BlueZAdapterMonitor::ownerStayedAway);
}

void BlueZAdapterMonitor::start() {
    if (!bus_.isConnected()) {
        const QDBusError error = bus_.lastError();
        report("cannot connect to", error.name(), error.message());
        // Reported on a later turn, as every change is.
        QMetaObject::invokeMethod(
            this, [this] { setState(AdapterState::unreadable); }, Qt::QueuedConnection);
        return;
    }
    bus_.connect(bluez::serviceName, QString(), bluez::propertiesInterface,
                 QStringLiteral("PropertiesChanged"), this,
                 SLOT(onPropertiesChanged(QDBusMessage)));
    for (const char* member : {"InterfacesAdded", "InterfacesRemoved"}) {
        bus_.connect(bluez::serviceName, QStringLiteral("/"), bluez::objectManagerInterface,
                     QLatin1String(member), this, SLOT(onInterfacesChanged(QDBusMessage)));
    }
    findOwner(Activation::allowed);
}

void BlueZAdapterMonitor::findOwner(Activation activation) {
    const std::uint64_t generation = ++generation_;
    onReply(this, bus_.asyncCall(busDriverCall("GetNameOwner") << bluez::serviceName),
            [this, generation, activation](const QDBusMessage& reply) {
                if (generation != generation_) {
                    return;
                }
                if (reply.type() == QDBusMessage::ReplyMessage) {
                    hasOwner_ = true;
                    owner_ = reply.arguments().value(0).toString();
                    queryAdapters();
                    return;
                }
                hasOwner_ = false;
                owner_.clear();
                if (activation == Activation::allowed) {
                    startBlueZ();
                } else {
                    cannotUse("BlueZ was started but does not own org.bluez on", reply,
                              AdapterState::unreadable);
                }
            });
}

void BlueZAdapterMonitor::startBlueZ() {
    // Without an adapter bluetoothd's unit does not start, and the bus answers only when it gives
    // up waiting for it: the kernel says at once what is true. The start is still asked, so that
    // a bluetoothd that does start (an adapter plugged in meanwhile) is taken over as ever.
    const bool adapterListed = kernelHasAdapter();
    if (!adapterListed) {
        setState(AdapterState::unsupported);
    }
    // Asking for the name by itself starts nothing: the bus starts bluetoothd only on request,
    // and answers at once when it has nothing that could.
    const std::uint64_t generation = ++generation_;
    const QDBusMessage start = busDriverCall("StartServiceByName")
                               << bluez::serviceName << static_cast<uint>(0);
    onReply(this, bus_.asyncCall(start),
            [this, generation, adapterListed](const QDBusMessage& reply) {
                if (generation != generation_) {
                    return;  // the owner watch saw BlueZ come meanwhile and took over
                }
                if (reply.type() == QDBusMessage::ReplyMessage) {
                    findOwner(Activation::done);
                } else if (reply.errorName() == serviceUnknown) {
                    cannotUse("nothing can start org.bluez on", reply, AdapterState::unsupported);
                } else {
                    cannotUse("starting org.bluez failed on", reply,
                              adapterListed ? AdapterState::unreadable : AdapterState::unsupported);
                }
            });
}

void BlueZAdapterMonitor::onOwnerChanged(const QString&, const QString& oldOwner,
                                         const QString& newOwner) {
    if (oldOwner.isEmpty() && hasOwner_ && newOwner == owner_) {
        return;  // the owner that a question of ours found already
    }
    ++generation_;
    adapterPath_.clear();
    if (!oldOwner.isEmpty() || hasOwner_) {
        // Everything bluetoothd knew of us went with it.
        setState(AdapterState::resetting);
    }
    hasOwner_ = !newOwner.isEmpty();
    owner_ = newOwner;
    if (hasOwner_) {
        ownerDeadline_.stop();
        queryAdapters();
    } else {
        // Whoever runs bluetoothd brings it back, or meant it to stop: starting it here would
        // undo a stop, and start one that dies at once for ever.
        ownerDeadline_.start();
    }
}

void BlueZAdapterMonitor::ownerStayedAway() {
    qCWarning(lcBluez, "org.bluez has had no owner for %lld s on the system bus at %s",
              static_cast<long long>(ownerPatience.count()),
              qUtf8Printable(bluez::systemBusAddress()));
    setState(kernelHasAdapter() ? AdapterState::unreadable : AdapterState::unsupported);
}

bool BlueZAdapterMonitor::kernelHasAdapter() const {
    const bool listed = kernelListsAdapter(kernelAdapters_);
    if (!listed) {
        qCWarning(lcBluez, "the kernel lists no Bluetooth adapter in %s", kernelAdapters_.c_str());
    }
    return listed;
}

void BlueZAdapterMonitor::queryAdapters() {
    const std::uint64_t generation = ++generation_;
    const QDBusMessage ask = bluez::methodCall(QStringLiteral("/"), bluez::objectManagerInterface,
                                               QStringLiteral("GetManagedObjects"));
    onReply(this, bus_.asyncCall(ask), [this, generation](const QDBusMessage& reply) {
        if (generation == generation_) {
            takeObjects(reply);
        }
    });
}

void BlueZAdapterMonitor::takeObjects(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // A name that went away meanwhile is the owner watch's business: its change made this
        // reply stale.
        if (reply.errorName() == accessDenied) {
            cannotUse("BlueZ refuses to list its adapters on", reply, AdapterState::unauthorized);
        } else {
            cannotUse("BlueZ did not list its adapters on", reply, AdapterState::unreadable);
        }
        return;
    }
    const auto objects = qdbus_cast<bluez::ManagedObjects>(reply.arguments().value(0));
    for (auto object = objects.cbegin(); object != objects.cend(); ++object) {
        const auto adapter = object.value().constFind(bluez::adapterInterface);
        if (adapter != object.value().cend()) {
            adapterPath_ = object.key().path();
            setState(adapter->value(QStringLiteral("Powered")).toBool() ? AdapterState::poweredOn
                                                                        : AdapterState::poweredOff);
            return;
        }
    }
    adapterPath_.clear();
    setState(AdapterState::unsupported);
}

void BlueZAdapterMonitor::onPropertiesChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (adapterPath_.isEmpty() || message.path() != adapterPath_ || arguments.size() < 2 ||
        arguments[0].toString() != bluez::adapterInterface) {
        return;
    }
    const auto changed = qdbus_cast<QVariantMap>(arguments[1]);
    const auto powered = changed.constFind(QStringLiteral("Powered"));
    if (powered != changed.cend()) {
        setState(powered->toBool() ? AdapterState::poweredOn : AdapterState::poweredOff);
    }
}

void BlueZAdapterMonitor::onInterfacesChanged(const QDBusMessage& message) {
    // An adapter plugged in or taken out: look again which one to use.
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2 || !hasOwner_) {
        return;
    }
    const QString path = qvariant_cast<QDBusObjectPath>(arguments[0]).path();
    bool touchesAdapter = false;
    if (message.member() == QLatin1String("InterfacesAdded")) {
        touchesAdapter =
            qdbus_cast<bluez::InterfaceMap>(arguments[1]).contains(bluez::adapterInterface);
    } else {
        touchesAdapter = arguments[1].toStringList().contains(bluez::adapterInterface);
    }
    if (touchesAdapter && (adapterPath_.isEmpty() || path == adapterPath_)) {
        queryAdapters();
    }
}

void BlueZAdapterMonitor::cannotUse(const char* what, const QDBusMessage& reply,
                                    AdapterState state) {
    report(what, reply.errorName(), reply.errorMessage());
    setState(state);
}

void BlueZAdapterMonitor::setState(AdapterState state) {
    if (state == state_) {
        return;
    }
    state_ = state;
    changed_(state);
}

}  // namespace quorvel::bluetooth

#include "moc_bluez_adapter_monitor.cpp"
