/*
 * Publishes a GATT application and an LE advertisement through bluetoothd on the adapter that
 * BlueZAdapterMonitor finds. It also carries notifications and writes between phones and a
 * BlePeripheralDelegate. Each registration is an asynchronous call tagged with a generation
 * counter; a reply whose generation is no longer current is stale and is dropped, and a stale
 * success is unregistered again. Adapter state changes take down advertising, registration and
 * subscriptions. Every delegate callback is queued through callLater, so none runs inside the
 * caller's own stack. acquire creates notify sockets, subscriptions_ keeps them per device and
 * updateValue fills them, while incoming writes are batched into one queued delivery.
 */
#include "QuorvelPlatform/bluetooth/bluez_peripheral.hpp"

#include <unistd.h>

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QPointer>

#include "QuorvelPlatform/bluetooth/bluez_dbus.hpp"
#include "QuorvelPlatform/logging/log_categories.hpp"

namespace quorvel::bluetooth {
namespace {

// This is the smallest ATT MTU. A smaller reported MTU is raised to it before the 3-byte header is
// taken off, so a frame limit is never below 20.
constexpr int leastAttMtu = 23;

// What the user reads in the Bluetooth status, and in the failure of an unlock request that the
// failure ends. The cause goes to standard error.
const std::string serviceNotRegistered = "BluetoothのサービスをBlueZに登録できませんでした";
const std::string advertisingNotStarted = "Bluetoothのアドバタイズを開始できませんでした";

// Reports why publishing failed; returns the text for the user.
std::string publishingFailed(const std::string& forUser, const char* what, const QString& cause) {
    qCWarning(lcBluez, "%s: %s", what, qUtf8Printable(cause));
    return forUser;
}

// Joins name and message, e.g. "org.bluez.Error.Failed: reason", for the log.
QString errorOf(const QDBusMessage& reply) {
    return reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
}

const QString notPoweredOn = QStringLiteral("the adapter is not powered on");

// Only a method return counts as accepted; an error reply or any other message type is a refusal.
bool isRegistrationReply(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace

// The monitor routes every adapter state change into adapterStateChanged. start() comes last,
// after the metatypes are registered, and the monitor never runs that callback from inside
// start().
BlueZPeripheral::BlueZPeripheral(QDBusConnection bus, QString objectRoot)
    : bus_(std::move(bus)),
      objectRoot_(std::move(objectRoot)),
      monitor_(bus_, [this](AdapterState state) { adapterStateChanged(state); }) {
    // The metatypes must be registered before any application is exported, or GetManagedObjects
    // would be missing from it.
    bluez::registerDBusTypes();
    // A bus that is not there passes nothing either; the adapter watch names that cause.
    if (bus_.isConnected() &&
        !(bus_.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing)) {
        qCWarning(lcBluez, "the system bus does not pass file descriptors: no phone can subscribe");
    }
    monitor_.start();
}

BlueZPeripheral::~BlueZPeripheral() {
    // Clearing the delegate first turns any callback still queued on this object into a no-op. The
    // two calls below still send their Unregister calls and drop the exported objects.
    delegate_ = nullptr;
    stopAdvertising();
    removeAllServices();
}

void BlueZPeripheral::setDelegate(BlePeripheralDelegate* delegate) {
    delegate_ = delegate;
    if (delegate_) {
        // A new delegate learns the current adapter state on a later turn, just as it would learn
        // of a change.
        callLater([this](BlePeripheralDelegate& d) { d.adapterStateChanged(monitor_.state()); });
    }
}

void BlueZPeripheral::callLater(std::function<void(BlePeripheralDelegate&)> call) {
    QMetaObject::invokeMethod(
        this,
        [this, call = std::move(call)] {
            // delegate_ is read when the call runs, not when it is queued, so a delegate cleared
            // in between receives nothing.
            if (delegate_) {
                call(*delegate_);
            }
        },
        Qt::QueuedConnection);
}

void BlueZPeripheral::callAdapter(const QString& interface, const QString& member,
                                  const QString& objectPath,
                                  std::function<void(const QDBusMessage&)> done) {
    // The call goes to whatever adapter path the monitor holds now, and bluez::methodCall keeps
    // the bus from starting bluetoothd.
    QDBusMessage call = bluez::methodCall(monitor_.adapterPath(), interface, member);
    call << QVariant::fromValue(QDBusObjectPath(objectPath));
    // RegisterApplication and RegisterAdvertisement take an options dictionary after the path; an
    // empty one is sent. The Unregister calls take only the path.
    if (member.startsWith(QLatin1String("Register"))) {
        call << QVariantMap();
    }
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    // The watcher is a child of this object, so if the peripheral goes first, `done` never runs.
    // An empty `done` ignores the reply.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        if (done)
            done(watcher->reply());
    });
}

void BlueZPeripheral::adapterStateChanged(AdapterState state) {
    if (state != AdapterState::poweredOn) {
        // Without power or without bluetoothd nothing we registered is on the air any more; the
        // daemon publishes and advertises afresh once the adapter is back on.
        if (state == AdapterState::poweredOff) {
            // When the adapter is merely powered off, bluetoothd still runs, so the ordinary stop
            // also unregisters the advertisement there.
            stopAdvertising();
        } else {
            // In any other state besides poweredOn (unknown, resetting, unsupported, unauthorized
            // or unreadable), no call is sent. The new generation makes a RegisterAdvertisement
            // reply still in flight stale.
            ++advertisementGeneration_;
            advertising_ = Advertising::idle;
            if (advertisement_) {
                bus_.unregisterObject(advertisementPath_);
                advertisement_.reset();
            }
            // The application object stays exported; clearing the flag keeps removeAllServices
            // from sending UnregisterApplication to a daemon that no longer holds it.
            applicationRegistered_ = false;
            // true: each subscribed central is reported unsubscribed to the delegate.
            endSubscriptions(true);
        }
    }
    // Every state, poweredOn included, reaches the delegate after the teardown above.
    callLater([state](BlePeripheralDelegate& d) { d.adapterStateChanged(state); });
}

void BlueZPeripheral::addService(const GattServiceLayout& layout) {
    // The previous application is withdrawn before anything is checked, so even a failed add
    // leaves no services published.
    removeAllServices();
    // callAdapter addresses the adapter path, so both power and a known path are required. The
    // failure is still reported on a later turn, like a refusal.
    if (monitor_.state() != AdapterState::poweredOn || monitor_.adapterPath().isEmpty()) {
        const std::string error = publishingFailed(
            serviceNotRegistered, "cannot register the GATT application", notPoweredOn);
        callLater([error](BlePeripheralDelegate& d) { d.serviceAdded(error); });
        return;
    }
    layout_ = layout;
    // The reply callback captures this value; removeAllServices or a newer addService increments
    // it and so marks this registration stale.
    const std::uint64_t generation = ++applicationGeneration_;
    // nextObjectNumber_ is shared with advertisements and only grows, giving e.g. /app1,
    // /advertisement2, /app3. A late Unregister for an old path therefore never hits a newer
    // object.
    const QString path = objectRoot_ + QStringLiteral("/app%1").arg(++nextObjectNumber_);
    // The application calls back into acquire when a phone subscribes and into write when a phone
    // writes.
    application_ = std::make_unique<GattApplication>(
        bus_, path, bluetoothd(), layout,
        [this](const QString& device, int mtu) { return acquire(device, mtu); },
        [this](const QString& device, const QByteArray& value, WriteResponder responder) {
            write(device, value, std::move(responder));
        });
    QString exportError;
    // An export failure drops the application before any bus call, so there is nothing to
    // unregister.
    if (!application_->exportObjects(exportError)) {
        application_.reset();
        const std::string error = publishingFailed(
            serviceNotRegistered, "cannot export the GATT application", exportError);
        callLater([error](BlePeripheralDelegate& d) { d.serviceAdded(error); });
        return;
    }
    callAdapter(bluez::gattManagerInterface, QStringLiteral("RegisterApplication"), path,
                [this, generation, path](const QDBusMessage& reply) {
                    if (generation != applicationGeneration_) {
                        // Withdrawn while bluetoothd was reading it: take it back there too.
                        if (isRegistrationReply(reply)) {
                            callAdapter(bluez::gattManagerInterface,
                                        QStringLiteral("UnregisterApplication"), path, {});
                        }
                        return;
                    }
                    if (!isRegistrationReply(reply)) {
                        // A refusal drops the exported application and reports the error through
                        // serviceAdded.
                        application_.reset();
                        const std::string error =
                            publishingFailed(serviceNotRegistered,
                                             "BlueZ refused RegisterApplication", errorOf(reply));
                        callLater([error](BlePeripheralDelegate& d) { d.serviceAdded(error); });
                        return;
                    }
                    // Only from here on does removeAllServices send UnregisterApplication.
                    applicationRegistered_ = true;
                    callLater([](BlePeripheralDelegate& d) { d.serviceAdded(std::nullopt); });
                });
}

void BlueZPeripheral::removeAllServices() {
    // Incrementing first makes a RegisterApplication reply still in flight stale, so its callback
    // undoes it.
    ++applicationGeneration_;
    // false: an explicit removal does not report each central as unsubscribed.
    endSubscriptions(false);
    // Only an accepted registration is unregistered; one still awaiting its reply is undone by the
    // stale branch in addService.
    if (application_ && applicationRegistered_) {
        callAdapter(bluez::gattManagerInterface, QStringLiteral("UnregisterApplication"),
                    application_->path(), {});
    }
    applicationRegistered_ = false;
    application_.reset();
    // Without a layout, acquire refuses and write answers unlikelyError until the next addService.
    layout_.reset();
}

void BlueZPeripheral::startAdvertising(const std::string& serviceUUID) {
    // Any earlier advertisement is stopped first, so at most one is exported at a time.
    stopAdvertising();
    if (monitor_.state() != AdapterState::poweredOn || monitor_.adapterPath().isEmpty()) {
        const std::string error =
            publishingFailed(advertisingNotStarted, "cannot advertise", notPoweredOn);
        callLater([error](BlePeripheralDelegate& d) { d.advertisingStarted(error); });
        return;
    }
    const std::uint64_t generation = ++advertisementGeneration_;
    const QString path = objectRoot_ + QStringLiteral("/advertisement%1").arg(++nextObjectNumber_);
    // The Release callback carries this advertisement's generation, so a release of an older one
    // is ignored.
    advertisement_ = std::make_unique<LEAdvertisement>(
        bluetoothd(), serviceUUID, [this, generation] { advertisementReleased(generation); });
    // If the export fails, nothing has been sent to bluetoothd yet.
    if (!bus_.registerVirtualObject(path, advertisement_.get())) {
        advertisement_.reset();
        const std::string error = publishingFailed(
            advertisingNotStarted, "cannot export the advertisement", bus_.lastError().message());
        callLater([error](BlePeripheralDelegate& d) { d.advertisingStarted(error); });
        return;
    }
    advertisementPath_ = path;
    // starting means exported but not yet accepted. stopAdvertising then drops it locally, and the
    // reply callback unregisters it if bluetoothd accepts it later.
    advertising_ = Advertising::starting;
    callAdapter(
        bluez::advertisingManagerInterface, QStringLiteral("RegisterAdvertisement"), path,
        [this, generation, path](const QDBusMessage& reply) {
            if (generation != advertisementGeneration_) {
                if (isRegistrationReply(reply)) {
                    callAdapter(bluez::advertisingManagerInterface,
                                QStringLiteral("UnregisterAdvertisement"), path, {});
                }
                return;
            }
            if (!isRegistrationReply(reply)) {
                // A refusal removes the exported object and reports the error through
                // advertisingStarted.
                advertising_ = Advertising::idle;
                bus_.unregisterObject(advertisementPath_);
                advertisement_.reset();
                const std::string error = publishingFailed(
                    advertisingNotStarted, "BlueZ refused RegisterAdvertisement", errorOf(reply));
                callLater([error](BlePeripheralDelegate& d) { d.advertisingStarted(error); });
                return;
            }
            advertising_ = Advertising::on;
            callLater([](BlePeripheralDelegate& d) { d.advertisingStarted(std::nullopt); });
        });
}

void BlueZPeripheral::stopAdvertising() {
    // Incrementing makes any pending RegisterAdvertisement reply or queued release stale.
    ++advertisementGeneration_;
    if (advertisement_) {
        // Only an advertisement that bluetoothd accepted is unregistered there; a starting one is
        // undone by its own reply callback.
        if (advertising_ == Advertising::on) {
            callAdapter(bluez::advertisingManagerInterface,
                        QStringLiteral("UnregisterAdvertisement"), advertisementPath_, {});
        }
        bus_.unregisterObject(advertisementPath_);
        advertisement_.reset();
    }
    advertising_ = Advertising::idle;
}

void BlueZPeripheral::advertisementReleased(std::uint64_t generation) {
    // bluetoothd dropped the advertisement on its own; the object goes on a later turn, not
    // inside its own Release call.
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            // A release that arrives after a stop or a newer start concerns an object that is
            // already gone.
            if (generation != advertisementGeneration_) {
                return;
            }
            ++advertisementGeneration_;
            bus_.unregisterObject(advertisementPath_);
            advertisement_.reset();
            advertising_ = Advertising::idle;
        },
        Qt::QueuedConnection);
}

BlueZObject::Caller BlueZPeripheral::bluetoothd() const {
    // The system bus's policy already keeps others out; a bus that lets them through must not
    // let them pose as bluetoothd or as a phone, nor take our objects off the air.
    // Our objects die before the monitor: they are members declared after it.
    return [this] { return monitor_.owner(); };
}

// Returns the peer end of a new socket pair for bluetoothd, or -1 when no pair can be made or no
// service is published. This object keeps only its own end.
int BlueZPeripheral::acquire(const QString& device, int attMtu) {
    auto pair = NotifySocket::create();
    if (!pair || !layout_) {
        // Without a layout, the pair is dropped: our end by its unique_ptr, and the peer
        // descriptor is closed here.
        if (pair)
            ::close(pair->theirs);
        return -1;
    }
    NotifySocket* socket = pair->ours.get();
    // The raw pointer lets socketClosed tell a replaced socket from the current one under the same
    // device.
    connect(socket, &NotifySocket::closed, this,
            [this, device, socket] { socketClosed(device, socket); });
    connect(socket, &NotifySocket::writable, this, &BlueZPeripheral::readyAgain);
    // A repeated acquisition for the same device replaces the old socket: bluetoothd only asks
    // again once it let the old one go.
    const std::int64_t frameLimit = std::max(attMtu, leastAttMtu) - 3;
    // For example, an MTU of 185 gives 182-byte frames, and any MTU below 23, 0 included, gives
    // 20. Assigning over an existing entry destroys the old socket.
    subscriptions_[device] = Subscription{std::move(pair->ours), frameLimit};
    if (application_)
        application_->setNotifyAcquired(true);
    const SubscribedCentral central{device.toStdString(), frameLimit};
    callLater([central, uuid = layout_->notifyCharacteristicUUID](BlePeripheralDelegate& d) {
        d.centralSubscribed(central, uuid);
    });
    return pair->theirs;
}

void BlueZPeripheral::socketClosed(const QString& device, const NotifySocket* socket) {
    const auto found = subscriptions_.find(device);
    // This ignores a signal from a socket that was already replaced or erased, or one that arrives
    // after the services were removed.
    if (found == subscriptions_.end() || found->second.socket.get() != socket || !layout_) {
        return;
    }
    // The socket is inside its own signal: let it go on a later turn.
    found->second.socket.release()->deleteLater();
    subscriptions_.erase(found);
    // The acquired flag is cleared only when the last subscriber leaves.
    if (application_ && subscriptions_.empty())
        application_->setNotifyAcquired(false);
    callLater([identifier = device.toStdString(), uuid = layout_->notifyCharacteristicUUID](
                  BlePeripheralDelegate& d) { d.centralUnsubscribed(identifier, uuid); });
}

void BlueZPeripheral::endSubscriptions(bool tellDelegate) {
    // Unsubscriptions are reported only on request, and only while a layout supplies the
    // characteristic UUID to name.
    if (tellDelegate && layout_) {
        for (const auto& [device, subscription] : subscriptions_) {
            callLater([identifier = device.toStdString(), uuid = layout_->notifyCharacteristicUUID](
                          BlePeripheralDelegate& d) { d.centralUnsubscribed(identifier, uuid); });
        }
    }
    // Never called from inside a socket's own signal, so the sockets can go at once.
    subscriptions_.clear();
    if (application_)
        application_->setNotifyAcquired(false);
}

// Identifiers that are unknown or whose socket is closed are skipped, so an empty list or no match
// returns true.
bool BlueZPeripheral::updateValue(ByteView frame,
                                  const std::vector<std::string>& centralIdentifiers) {
    std::vector<std::pair<QString, NotifySocket*>> targets;
    for (const std::string& identifier : centralIdentifiers) {
        const auto found = subscriptions_.find(QString::fromStdString(identifier));
        if (found != subscriptions_.end() && !found->second.socket->isClosed()) {
            targets.emplace_back(found->first, found->second.socket.get());
        }
    }
    // Look for room everywhere first, so that a refused frame reached nobody.
    for (const auto& [device, socket] : targets) {
        // The first socket without room is watched and the frame is refused. readyOwed_ makes its
        // later writable signal produce one readyToUpdateSubscribers.
        if (!socket->hasRoom()) {
            readyOwed_ = true;
            socket->watchForRoom();
            return false;
        }
    }
    // Every target had room, so the frame goes to each one in list order.
    for (const auto& [device, socket] : targets) {
        if (socket->send(frame) == NotifySocket::SendResult::full) {
            readyOwed_ = true;
            return false;
        }
    }
    return true;
}

void BlueZPeripheral::readyAgain() {
    // Several sockets may signal writable, but only the first signal after a refusal reaches the
    // delegate.
    if (!readyOwed_) {
        return;
    }
    readyOwed_ = false;
    callLater([](BlePeripheralDelegate& d) { d.readyToUpdateSubscribers(); });
}

void BlueZPeripheral::write(const QString& device, const QByteArray& value,
                            WriteResponder responder) {
    // With no published service there is no characteristic UUID to report, so the write is
    // answered at once.
    if (!layout_) {
        responder.respond(AttResult::unlikelyError);
        return;
    }
    // A write of zero bytes carries no value: the daemon answers it "request not supported" (6),
    // as any write without a value, rather than taking it for a frame too short to read.
    std::optional<Bytes> bytes;
    if (!value.isEmpty())
        bytes = Bytes(value.begin(), value.end());
    pendingWrites_.push_back(WriteRequest{device.toStdString(), layout_->writeCharacteristicUUID,
                                          std::move(bytes), std::move(responder)});
    // Only the first write of a batch queues deliverWrites. Later writes join the same vector
    // until it runs, so writes within one turn reach the delegate together and in order.
    if (pendingWrites_.size() == 1) {
        QMetaObject::invokeMethod(this, &BlueZPeripheral::deliverWrites, Qt::QueuedConnection);
    }
}

void BlueZPeripheral::deliverWrites() {
    // exchange empties the queue before the delegate runs, so a write that arrives during
    // receivedWrites starts a new batch.
    std::vector<WriteRequest> writes = std::exchange(pendingWrites_, {});
    if (delegate_ && !writes.empty()) {
        delegate_->receivedWrites(std::move(writes));
    }
    // Without a delegate the responders answer "unlikely error" as they go.
}

std::unique_ptr<BlePeripheral> makeBlueZPeripheral() {
    // Builds the peripheral on the process's shared system bus connection, passing only the bus.
    return std::make_unique<BlueZPeripheral>(QDBusConnection::systemBus());
}

}  // namespace quorvel::bluetooth

#include "moc_bluez_peripheral.cpp"
