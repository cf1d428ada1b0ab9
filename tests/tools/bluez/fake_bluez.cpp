/*
 * Plays bluetoothd on one D-Bus connection for tests: an object manager at "/" that lists, while
 * present, one adapter at adapterPath with a GATT manager and an advertising manager. Every call
 * under "/" reaches handleMessage through a virtual object and is routed by path. Registering an
 * application or an advertisement calls back into the client through callApp before answering;
 * what it reads is checked, and oddities that would not stop the registration are collected in
 * problems_. subscribe then acquires a notify socket from the application's notifying
 * characteristic and wraps it in a NotifyLink, which hands each packet to every device added to
 * it, and write calls WriteValue on its writing characteristic. dropEverything bumps epoch_ so
 * that answers to calls made before it are dropped, and clients_ forgets the registrations of
 * clients that leave the bus.
 */
#include "bluez/fake_bluez.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QSet>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <string>

namespace quorvel::testing {

namespace bluez = bluetooth::bluez;

namespace {

// UUIDs no registered service may use: checkApplication refuses any service whose UUID equals one
// of them, compared without regard to case.
const QString gattServiceUuidsRefused[] = {QStringLiteral("00001800-0000-1000-8000-00805f9b34fb"),
                                           QStringLiteral("00001801-0000-1000-8000-00805f9b34fb")};

// The characteristic flags checkApplication accepts; any other string in Flags refuses the whole
// application. The set is built once, on the first call.
const QSet<QString>& knownFlags() {
    static const QSet<QString> flags{"broadcast",
                                     "read",
                                     "write-without-response",
                                     "write",
                                     "notify",
                                     "indicate",
                                     "authenticated-signed-writes",
                                     "extended-properties",
                                     "reliable-write",
                                     "writable-auxiliaries",
                                     "encrypt-read",
                                     "encrypt-write",
                                     "encrypt-notify",
                                     "encrypt-indicate",
                                     "encrypt-authenticated-read",
                                     "encrypt-authenticated-write",
                                     "encrypt-authenticated-notify",
                                     "encrypt-authenticated-indicate",
                                     "secure-read",
                                     "secure-write",
                                     "secure-notify",
                                     "secure-indicate",
                                     "authorize"};
    return flags;
}

// True only when the variant holds exactly T; nothing is converted, so a "Primary" sent as an
// integer instead of a boolean fails.
template <typename T>
bool holds(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<T>();
}

// The options dictionary passed to AcquireNotify and WriteValue; the MTU is cast to ushort so that
// it marshals as a 16-bit unsigned value.
QVariantMap centralOptions(const QString& device, int mtu) {
    return {{QStringLiteral("device"), QVariant::fromValue(QDBusObjectPath(device))},
            {QStringLiteral("link"), QStringLiteral("LE")},
            {QStringLiteral("mtu"), QVariant::fromValue(static_cast<ushort>(mtu))}};
}

}  // namespace

// The link owns fd from here on: the destructor closes it. Each time the socket turns readable,
// onReadable runs.
NotifyLink::NotifyLink(int fd, QObject* parent)
    : QObject(parent), fd_(fd), notifier_(fd, QSocketNotifier::Read) {
    connect(&notifier_, &QSocketNotifier::activated, this, &NotifyLink::onReadable);
}

NotifyLink::~NotifyLink() {
    close();
}

// Adding a device that is already present replaces its MTU and its frame handler.
void NotifyLink::addDevice(const QString& device, int mtu, FrameHandler onFrame) {
    devices_[device] = Device{mtu, std::move(onFrame)};
}

// Returns true once no device is left, which unsubscribe takes as its cue to close the link;
// removing does not close anything itself.
bool NotifyLink::removeDevice(const QString& device) {
    devices_.erase(device);
    return devices_.empty();
}

// Can be called any number of times: the notifier is disabled first so no activation reaches
// onReadable with a descriptor of -1, and a second call finds fd_ at -1 and does nothing.
void NotifyLink::close() {
    notifier_.setEnabled(false);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void NotifyLink::onReadable() {
    // One read is one notification; bluetoothd reads at most 512 bytes and each device gets at
    // most its ATT MTU - 3 of them.
    std::uint8_t buffer[512];
    // MSG_DONTWAIT keeps a wake-up with nothing to read from blocking the event loop.
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    // Nothing to read yet, or the read was interrupted: the socket stays open for the next
    // activation.
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    // Zero bytes (the peer closed its end) or any other error marks the link hung up and closes
    // it; its devices stay registered.
    if (got <= 0) {
        peerHungUp_ = true;
        close();
        return;
    }
    // Iterates a copy, so a handler that adds or removes devices while it runs cannot disturb the
    // loop.
    const auto devices = devices_;
    for (const auto& [device, entry] : devices) {
        // Each device gets the packet cut to its MTU less 3: with 20 bytes read, a device with MTU
        // 23 gets all 20, one with MTU 10 the first 7, and one with MTU 3 or less an empty frame.
        const auto size = std::min<std::size_t>(
            static_cast<std::size_t>(got), static_cast<std::size_t>(std::max(entry.mtu - 3, 0)));
        if (entry.onFrame)
            entry.onFrame(Bytes(buffer, buffer + size));
    }
}

FakeBlueZ::FakeBlueZ(const QString& address, bool powered)
    : connectionName_([] {
          static std::atomic<int> counter{0};
          return QStringLiteral("quorvel-fake-bluez-%1").arg(++counter);
      }()),
      bus_(QDBusConnection::connectToBus(address, connectionName_)),
      powered_(powered),
      clients_(new QDBusServiceWatcher(QString(), bus_, QDBusServiceWatcher::WatchForUnregistration,
                                       this)) {
    // The BlueZ types must be registered before any message of this connection is marshalled.
    bluez::registerDBusTypes();
    if (!bus_.isConnected()) {
        qFatal("fake BlueZ cannot reach the bus: %s", qPrintable(bus_.lastError().message()));
    }
    // SubPath hands every path below "/" to this object as well, so the adapter's calls reach
    // handleMessage too.
    bus_.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath);
    connect(clients_, &QDBusServiceWatcher::serviceUnregistered, this, &FakeBlueZ::forgetClient);
    // The name is claimed last, once the object and the watcher are in place.
    claimName();
}

FakeBlueZ::~FakeBlueZ() {
    // Dropping first bumps the epoch, so calls to clients still in flight deliver nothing into
    // this object as it goes, and open links close.
    dropEverything();
    // Every call that reached us is answered, and every answer has left, before the connection
    // closes. Qt answers a call still waiting for an object that goes with an error of its own,
    // and an answer handed to a connection that is gone by the time its thread sends it is a
    // libdbus message nobody frees. A call of our own comes back only after the bus took all
    // that this connection sent before it.
    QCoreApplication::sendPostedEvents(this);
    bus_.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    // The object and the name are released only after the ping came back; ownsName_ is false after
    // releaseName, so the name is not given up twice.
    bus_.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
    if (ownsName_)
        bus_.unregisterService(bluez::serviceName);
    QDBusConnection::disconnectFromBus(connectionName_);
}

void FakeBlueZ::takeCallsFrom(const QDBusConnection& sender) {
    // Calls from one connection arrive in order, and the bus daemon answers a ping to us only
    // after our connection took everything the sender sent before it; what it took waits for
    // this object in the loop.
    QDBusConnection peer = sender;
    peer.call(QDBusMessage::createMethodCall(bus_.baseService(), QStringLiteral("/"),
                                             QStringLiteral("org.freedesktop.DBus.Peer"),
                                             QStringLiteral("Ping")));
    // Delivers the calls that the ping flushed to handleMessage before returning, so the test can
    // check their effects at once.
    QCoreApplication::sendPostedEvents(this);
}

void FakeBlueZ::claimName() {
    // Failing to own org.bluez ends the process; ownsName_ records success for the destructor.
    ownsName_ = bus_.registerService(bluez::serviceName);
    if (!ownsName_)
        qFatal("fake BlueZ cannot own org.bluez");
}

void FakeBlueZ::releaseName() {
    // State is dropped before the name goes, so a registration answered late cannot come back;
    // claimName can take the name again later.
    dropEverything();
    bus_.unregisterService(bluez::serviceName);
    ownsName_ = false;
}

void FakeBlueZ::dropEverything() {
    // Every callApp callback already in flight compares its captured epoch with this one and does
    // nothing once they differ.
    ++epoch_;
    application_.reset();
    advertisement_.reset();
    // links_ holds guarded pointers; the NotifyLink objects stay alive as children of this object,
    // closed, after the map is cleared.
    for (auto& [device, link] : links_) {
        if (link)
            link->close();
    }
    links_.clear();
}

// Runs when a watched client leaves the bus. Only that owner's registrations go, and the links go
// only with the application, since their sockets came from it.
void FakeBlueZ::forgetClient(const QString& owner) {
    clients_->removeWatchedService(owner);
    if (application_ && application_->owner == owner) {
        application_.reset();
        for (auto& [device, link] : links_) {
            if (link)
                link->close();
        }
        links_.clear();
    }
    if (advertisement_ && advertisement_->owner == owner)
        advertisement_.reset();
}

void FakeBlueZ::setPowered(bool powered) {
    // Setting the value it already has sends no signal.
    if (powered == powered_)
        return;
    powered_ = powered;
    if (!powered) {
        // The links go down with the radio; devices that are not bonded lose their
        // subscriptions, which closes the acquired sockets.
        for (auto& [device, link] : links_) {
            if (link)
                link->close();
        }
        links_.clear();
    }
    // PropertiesChanged carries the new Powered value and an empty list of invalidated properties.
    QDBusMessage changed = QDBusMessage::createSignal(adapterPath, bluez::propertiesInterface,
                                                      QStringLiteral("PropertiesChanged"));
    changed << bluez::adapterInterface << QVariantMap{{QStringLiteral("Powered"), powered}}
            << QStringList();
    bus_.send(changed);
}

void FakeBlueZ::setAdapterPresent(bool present) {
    // Emits InterfacesAdded or InterfacesRemoved on "/"; removal also drops every registration and
    // link, and the adapter path stops answering.
    if (present == adapterPresent_)
        return;
    adapterPresent_ = present;
    QDBusMessage changed = QDBusMessage::createSignal(
        QStringLiteral("/"), bluez::objectManagerInterface,
        present ? QStringLiteral("InterfacesAdded") : QStringLiteral("InterfacesRemoved"));
    changed << QVariant::fromValue(QDBusObjectPath(adapterPath));
    if (present) {
        changed << QVariant::fromValue(
            InterfaceMap{{bluez::adapterInterface, adapterProperties()}});
    } else {
        changed << QStringList{bluez::adapterInterface, bluez::gattManagerInterface,
                               bluez::advertisingManagerInterface};
        dropEverything();
    }
    bus_.send(changed);
}

QVariantMap FakeBlueZ::adapterProperties() const {
    // Powered reflects powered_, so Get, GetAll, GetManagedObjects and InterfacesAdded all agree
    // with the last setPowered.
    return {{QStringLiteral("Address"), QStringLiteral("00:11:22:33:44:55")},
            {QStringLiteral("Name"), QStringLiteral("fake")},
            {QStringLiteral("Powered"), powered_}};
}

QString FakeBlueZ::introspect(const QString&) const {
    // No introspection data is given for any path.
    return {};
}

// Returning false lets Qt answer the call with an error of its own; the adapter path answers
// nothing while the adapter is absent.
bool FakeBlueZ::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    if (message.path() == QLatin1String("/"))
        return handleRoot(message);
    if (message.path() == adapterPath && adapterPresent_)
        return handleAdapter(message);
    return false;
}

bool FakeBlueZ::handleRoot(const QDBusMessage& message) {
    if (message.interface() != bluez::objectManagerInterface ||
        message.member() != QLatin1String("GetManagedObjects")) {
        return false;
    }
    // refuseAccess_ makes GetManagedObjects fail with AccessDenied while it is set.
    if (refuseAccess_) {
        replyError(message, QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                   QStringLiteral("not allowed"));
        return true;
    }
    ManagedObjects objects;
    // Without the adapter the reply is an empty map; with it, the GATT and advertising managers
    // are listed with no properties.
    if (adapterPresent_) {
        objects[QDBusObjectPath(adapterPath)] = {{bluez::adapterInterface, adapterProperties()},
                                                 {bluez::gattManagerInterface, {}},
                                                 {bluez::advertisingManagerInterface, {}}};
    }
    reply(message, {QVariant::fromValue(objects)});
    return true;
}

bool FakeBlueZ::handleAdapter(const QDBusMessage& message) {
    const QString interface = message.interface();
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    if (interface == bluez::propertiesInterface) {
        if (member == QLatin1String("Get") && args.size() == 2 &&
            args[0].toString() == bluez::adapterInterface) {
            reply(
                message,
                {QVariant::fromValue(QDBusVariant(adapterProperties().value(args[1].toString())))});
        } else if (member == QLatin1String("GetAll") && args.size() == 1) {
            // GetAll answers an empty map for any interface but the adapter's.
            reply(message, {args[0].toString() == bluez::adapterInterface ? adapterProperties()
                                                                          : QVariantMap()});
        } else if (member == QLatin1String("Set") && args.size() == 3 &&
                   args[1].toString() == QLatin1String("Powered")) {
            // setPowered sends its PropertiesChanged signal before the reply to Set goes out.
            setPowered(qvariant_cast<QDBusVariant>(args[2]).variant().toBool());
            reply(message);
        } else {
            return false;
        }
        return true;
    }
    if (interface == bluez::gattManagerInterface &&
        member == QLatin1String("RegisterApplication")) {
        registerApplication(message);
        return true;
    }
    if (interface == bluez::gattManagerInterface &&
        member == QLatin1String("UnregisterApplication")) {
        // Only the same sender with the same path can unregister; anything else gets DoesNotExist.
        // The owner stays watched afterwards.
        const QString path = qvariant_cast<QDBusObjectPath>(args.value(0)).path();
        if (application_ && application_->owner == message.service() &&
            application_->path == path) {
            application_.reset();
            reply(message);
        } else {
            replyError(message, QStringLiteral("org.bluez.Error.DoesNotExist"),
                       QStringLiteral("Does Not Exist"));
        }
        return true;
    }
    if (interface == bluez::advertisingManagerInterface &&
        member == QLatin1String("RegisterAdvertisement")) {
        registerAdvertisement(message);
        return true;
    }
    if (interface == bluez::advertisingManagerInterface &&
        member == QLatin1String("UnregisterAdvertisement")) {
        const QString path = qvariant_cast<QDBusObjectPath>(args.value(0)).path();
        if (advertisement_ && advertisement_->owner == message.service() &&
            advertisement_->path == path) {
            advertisement_.reset();
            reply(message);
        } else {
            replyError(message, QStringLiteral("org.bluez.Error.DoesNotExist"),
                       QStringLiteral("Does Not Exist"));
        }
        return true;
    }
    return false;
}

void FakeBlueZ::registerApplication(const QDBusMessage& message) {
    const QString path = qvariant_cast<QDBusObjectPath>(message.arguments().value(0)).path();
    const QString owner = message.service();
    // Registering the same path again from the same owner is AlreadyExists; any other path or
    // owner goes on and replaces the current application.
    if (application_ && application_->owner == owner && application_->path == path) {
        replyError(message, QStringLiteral("org.bluez.Error.AlreadyExists"),
                   QStringLiteral("Already Exists"));
        return;
    }
    // bluetoothd answers only after it has read the application back.
    callApp(
        owner, path, bluez::objectManagerInterface, QStringLiteral("GetManagedObjects"), {},
        [this, message, owner, path](const QDBusMessage& answer) {
            // The original call is held by value in the lambda and answered only from here, once
            // the client's objects have been read.
            if (answer.type() != QDBusMessage::ReplyMessage) {
                problems_ << QStringLiteral("GetManagedObjects failed: ") + answer.errorName();
                replyError(message, bluez::errorFailed, QStringLiteral("No object received"));
                return;
            }
            // A wrong signature is only recorded; qdbus_cast then reads what it can from the
            // argument.
            if (answer.signature() != QLatin1String("a{oa{sa{sv}}}")) {
                problems_ << QStringLiteral("GetManagedObjects signature ") + answer.signature();
            }
            // The service, notify and write paths start empty and are filled in by
            // checkApplication.
            Application app{owner, path, qdbus_cast<ManagedObjects>(answer.arguments().value(0)),
                            {},    {},   {}};
            if (const auto refusal = checkApplication(app.objects, app)) {
                problems_ << *refusal;
                replyError(message, bluez::errorFailed, *refusal);
                return;
            }
            if (application_) {
                problems_ << QStringLiteral("a second application while %1 is registered")
                                 .arg(application_->path);
            }
            application_ = app;
            // Watching the owner lets its disconnect forget the registration through forgetClient.
            clients_->addWatchedService(owner);
            ++applicationRegistrations_;
            reply(message);
        });
}

// Two passes: services are collected first, so every characteristic can be checked against the
// valid service paths whatever order the objects come in. The first failure comes back as text and
// becomes the error message of the refusal.
std::optional<QString> FakeBlueZ::checkApplication(const ManagedObjects& objects,
                                                   Application& app) {
    if (objects.isEmpty())
        return QStringLiteral("No object received");
    QSet<QString> services;
    for (auto object = objects.cbegin(); object != objects.cend(); ++object) {
        // Objects without the service interface, characteristics among them, are skipped in this
        // pass.
        const auto service = object.value().constFind(bluez::gattServiceInterface);
        if (service == object.value().cend())
            continue;
        const QVariant uuid = service->value(QStringLiteral("UUID"));
        if (!holds<QString>(uuid) || !holds<bool>(service->value(QStringLiteral("Primary")))) {
            return QStringLiteral("service %1 lacks UUID (s) or Primary (b)")
                .arg(object.key().path());
        }
        for (const QString& refused : gattServiceUuidsRefused) {
            if (uuid.toString().compare(refused, Qt::CaseInsensitive) == 0) {
                return QStringLiteral("service UUID %1 is reserved").arg(uuid.toString());
            }
        }
        services.insert(object.key().path());
        // The first service met in iteration becomes servicePath.
        if (app.servicePath.isEmpty())
            app.servicePath = object.key().path();
    }
    if (services.isEmpty())
        return QStringLiteral("No valid service object found");
    for (auto object = objects.cbegin(); object != objects.cend(); ++object) {
        const auto characteristic = object.value().constFind(bluez::gattCharacteristicInterface);
        if (characteristic == object.value().cend())
            continue;
        const QString path = object.key().path();
        const QVariant service = characteristic->value(QStringLiteral("Service"));
        const QVariant flags = characteristic->value(QStringLiteral("Flags"));
        if (!holds<QString>(characteristic->value(QStringLiteral("UUID"))) ||
            !holds<QDBusObjectPath>(service) || !holds<QStringList>(flags)) {
            return QStringLiteral("characteristic %1 lacks UUID (s), Service (o) or Flags (as)")
                .arg(path);
        }
        if (!services.contains(qvariant_cast<QDBusObjectPath>(service).path())) {
            return QStringLiteral("characteristic %1 names an unknown service").arg(path);
        }
        const QStringList flagList = flags.toStringList();
        if (flagList.isEmpty())
            return QStringLiteral("characteristic %1 has no flags").arg(path);
        for (const QString& flag : flagList) {
            if (!knownFlags().contains(flag)) {
                return QStringLiteral("characteristic %1 has the unknown flag %2").arg(path, flag);
            }
        }
        // A Handle is only recorded as a problem; the application is not refused for it.
        if (characteristic->contains(QStringLiteral("Handle"))) {
            problems_ << QStringLiteral("characteristic %1 has a Handle; bluetoothd would Set it")
                             .arg(path);
        }
        // The first characteristic with notify becomes the one subscribe acquires, and the first
        // with write the one write calls.
        if (flagList.contains(QStringLiteral("notify")) && app.notifyPath.isEmpty())
            app.notifyPath = path;
        if (flagList.contains(QStringLiteral("write")) && app.writePath.isEmpty())
            app.writePath = path;
    }
    return std::nullopt;
}

void FakeBlueZ::registerAdvertisement(const QDBusMessage& message) {
    const QString path = qvariant_cast<QDBusObjectPath>(message.arguments().value(0)).path();
    const QString owner = message.service();
    // Same rule as for applications: only a repeat of owner and path is AlreadyExists.
    if (advertisement_ && advertisement_->owner == owner && advertisement_->path == path) {
        replyError(message, QStringLiteral("org.bluez.Error.AlreadyExists"),
                   QStringLiteral("Already Exists"));
        return;
    }
    // bluetoothd first asks the advertisement for managed objects (an error is fine), then reads
    // its properties.
    callApp(
        owner, path, bluez::objectManagerInterface, QStringLiteral("GetManagedObjects"), {},
        [this, message, owner, path](const QDBusMessage&) {
            // The answer to GetManagedObjects is ignored; GetAll follows whether it succeeded or
            // not.
            callApp(
                owner, path, bluez::propertiesInterface, QStringLiteral("GetAll"),
                {bluez::advertisementInterface},
                [this, message, owner, path](const QDBusMessage& answer) {
                    // The arguments are read before the answer type is checked: an error answer
                    // gives an empty map and an empty Type, so both failures take the same branch.
                    const auto properties = qdbus_cast<QVariantMap>(answer.arguments().value(0));
                    const QString type = properties.value(QStringLiteral("Type")).toString();
                    if (answer.type() != QDBusMessage::ReplyMessage ||
                        (type != QLatin1String("peripheral") &&
                         type != QLatin1String("broadcast"))) {
                        problems_ << QStringLiteral("advertisement without a valid Type");
                        replyError(message, bluez::errorFailed,
                                   QStringLiteral("Failed to parse advertisement."));
                        return;
                    }
                    if (advertisement_) {
                        problems_ << QStringLiteral("a second advertisement while %1 is registered")
                                         .arg(advertisement_->path);
                    }
                    advertisement_ = Advertisement{owner, path, properties};
                    clients_->addWatchedService(owner);
                    ++advertisementRegistrations_;
                    reply(message);
                });
        });
}

void FakeBlueZ::subscribe(const QString& device, int mtu, NotifyLink::FrameHandler onFrame,
                          std::function<void(NotifyLink*, const QString&)> done) {
    // done is always called later from the event loop, never inside subscribe: the early cases
    // queue it, and callApp answers asynchronously.
    if (!application_ || application_->notifyPath.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [done] { done(nullptr, QStringLiteral("no application")); },
            Qt::QueuedConnection);
        return;
    }
    for (const auto& [other, link] : links_) {
        // With sharedNotifySocket any open link takes in the new device; otherwise only an open
        // link of the same device is reused, and no AcquireNotify is sent.
        if (link && link->isOpen() && (sharedNotifySocket || other == device)) {
            // 5.66 keeps the one socket it acquired for the first subscriber.
            link->addDevice(device, mtu, std::move(onFrame));
            links_[device] = link;
            // A guarded pointer: if the link is deleted before the queued call runs, done receives
            // null.
            QPointer<NotifyLink> kept = link;
            QMetaObject::invokeMethod(
                this, [done, kept] { done(kept, {}); }, Qt::QueuedConnection);
            return;
        }
    }
    // acquireCalls_ counts only the AcquireNotify calls actually sent.
    ++acquireCalls_;
    callApp(application_->owner, application_->notifyPath, bluez::gattCharacteristicInterface,
            QStringLiteral("AcquireNotify"), {centralOptions(device, mtu)},
            [this, device, mtu, onFrame = std::move(onFrame), done](const QDBusMessage& answer) {
                if (answer.type() != QDBusMessage::ReplyMessage) {
                    done(nullptr, answer.errorName());
                    return;
                }
                if (answer.signature() != QLatin1String("hq")) {
                    problems_ << QStringLiteral("AcquireNotify answered ") + answer.signature();
                    done(nullptr, QStringLiteral("bad reply"));
                    return;
                }
                // The descriptor in the reply belongs to the QDBusUnixFileDescriptor; the link
                // gets and owns a duplicate.
                const int fd = ::dup(
                    qvariant_cast<QDBusUnixFileDescriptor>(answer.arguments()[0]).fileDescriptor());
                // A child of this object, so the guarded pointers in links_ stay valid until the
                // fake goes.
                auto* link = new NotifyLink(fd, this);
                link->addDevice(device, mtu, onFrame);
                links_[device] = link;
                done(link, {});
            });
}

void FakeBlueZ::unsubscribe(const QString& device) {
    // An unknown device is ignored.
    const auto found = links_.find(device);
    if (found == links_.end())
        return;
    QPointer<NotifyLink> link = found->second;
    links_.erase(found);
    // The link closes only when its last device leaves, so a shared socket stays open for the
    // others.
    if (link && link->removeDevice(device))
        link->close();
}

NotifyLink* FakeBlueZ::linkOf(const QString& device) const {
    const auto found = links_.find(device);
    // Null for an unknown device, and also when the link has been deleted.
    return found == links_.end() ? nullptr : found->second.data();
}

void FakeBlueZ::write(const QString& device, int mtu, const Bytes& value,
                      std::function<void(const QString&, const QString&)> done) {
    if (!application_ || application_->writePath.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [done] { done(QStringLiteral("no application"), {}); }, Qt::QueuedConnection);
        return;
    }
    // The value is copied into a QByteArray so it marshals as a byte array.
    const QByteArray bytes(reinterpret_cast<const char*>(value.data()),
                           static_cast<qsizetype>(value.size()));
    callApp(application_->owner, application_->writePath, bluez::gattCharacteristicInterface,
            QStringLiteral("WriteValue"), {bytes, centralOptions(device, mtu)},
            [this, done](const QDBusMessage& answer) {
                // done gets an error name and message; both are empty on success.
                if (answer.type() == QDBusMessage::ReplyMessage) {
                    if (!answer.arguments().isEmpty()) {
                        // bluetoothd turns any returned value into 0x06.
                        problems_ << QStringLiteral("WriteValue returned a value");
                        done(bluez::errorNotSupported, {});
                        return;
                    }
                    done({}, {});
                } else {
                    done(answer.errorName(), answer.errorMessage());
                }
            });
}

template <typename Done>
void FakeBlueZ::callApp(const QString& owner, const QString& path, const QString& interface,
                        const QString& member, const QList<QVariant>& arguments, Done done) {
    QDBusMessage call = QDBusMessage::createMethodCall(owner, path, interface, member);
    call.setArguments(arguments);
    // Every call to a client goes through here: asynchronous, with a 60-second timeout, and a
    // watcher parented to this object that deletes itself once it has finished.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 60000), this);
    // The epoch at the time of the call decides whether its answer is still wanted.
    const std::uint64_t epoch = epoch_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, epoch, done = std::move(done)]() mutable {
                watcher->deleteLater();
                // Answers that arrive after "bluetoothd" stopped are lost with it.
                if (epoch == epoch_)
                    done(watcher->reply());
            });
}

void FakeBlueZ::replyError(const QDBusMessage& message, const QString& name, const QString& text) {
    // Replies go out on this fake's own connection, not on the connection the call came in on.
    bus_.send(message.createErrorReply(name, text));
}

void FakeBlueZ::reply(const QDBusMessage& message, const QList<QVariant>& arguments) {
    bus_.send(message.createReply(arguments));
}

// Turns a WriteValue error into an ATT code: an empty name is success, 0x00, and names outside
// org.bluez.Error give 0x0E. For Failed the text is read as a number: "0x85" parses in base 16 and
// "133" in base 10, both giving 0x85; "0x20" is outside the range and gives 0x0E; "abc" and a bare
// "0x" (too short to count as hex, so "0" parses and "x" is left over) give 0x80.
std::uint8_t attCodeForWriteError(const QString& errorName, const QString& errorText) {
    struct Mapping {
        const char* suffix;
        std::uint8_t code;
    };
    static constexpr Mapping fixed[] = {
        {"NotSupported", 0x06},  {"NotAuthorized", 0x08}, {"InvalidValueLength", 0x0D},
        {"InvalidOffset", 0x07}, {"InProgress", 0xFE},    {"NotPermitted", 0x03},
    };
    if (errorName.isEmpty())
        return 0x00;
    const QString prefix = QStringLiteral("org.bluez.Error.");
    if (!errorName.startsWith(prefix))
        return 0x0E;
    const QString suffix = errorName.mid(prefix.size());
    if (suffix == QLatin1String("Failed")) {
        // A number in the application range is taken; other numbers (an empty text reads as 0)
        // give 0x0E; a text that is no number gives 0x80.
        const std::string text = errorText.toStdString();
        if (text.empty())
            return 0x0E;
        const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        long value = 0;
        const char* begin = text.data() + (hex ? 2 : 0);
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(begin, end, value, hex ? 16 : 10);
        if (error != std::errc() || stop != end)
            return 0x80;
        // A negative number such as "-5" parses but falls outside the range, giving 0x0E.
        return value >= 0x80 && value <= 0x9F ? static_cast<std::uint8_t>(value) : 0x0E;
    }
    // Suffixes must match exactly, case included; any other suffix gives 0x0E.
    for (const Mapping& mapping : fixed) {
        if (suffix == QLatin1String(mapping.suffix))
            return mapping.code;
    }
    return 0x0E;
}

}  // namespace quorvel::testing
