#include "QuorvelNativeHost/daemon/unlock_peripheral.hpp"

#include <algorithm>
#include <exception>

#include "QuorvelNativeHost/daemon/uuid_text.hpp"
#include "QuorvelPlatform/logging/failure_report.hpp"
#include "QuorvelPlatform/logging/log_categories.hpp"
#include "QuorvelShared/bridge/ble_local_connection_store.hpp"
#include "QuorvelShared/messages/ble_local_identity.hpp"
#include "QuorvelShared/messages/ble_local_prototype_chunk.hpp"
#include "QuorvelShared/support/event_boundary.hpp"
#include "QuorvelShared/support/text.hpp"
#include "QuorvelShared/support/uuid.hpp"

namespace quorvel::daemon {

using bluetooth::AdapterState;
using Kind = BLELocalPrototypeMessageKind;

namespace {

// The frame size of the link: the smallest subscriber's limit, kept between these bounds so a
// tiny limit still leaves room for a payload and a huge one stays within one ATT value.
constexpr std::int64_t smallestFrame = 64;
constexpr std::int64_t largestFrame = 512;

}  // namespace

BLELocalUnlockPeripheralPrototype::BLELocalUnlockPeripheralPrototype(
    bluetooth::BlePeripheral& manager, std::optional<std::string> macDeviceId,
    MessageHandler onMessage, ReceiptHandler onUnlockReceipt, UnlockDeliveryTiming timing,
    QObject* parent)
    : QObject(parent),
      manager_(manager),
      serviceUUID_(BLELocalAdvertisementIdentity::serviceUUID(macDeviceId)),
      macDeviceId_(std::move(macDeviceId)),
      onMessage_(std::move(onMessage)),
      onUnlockReceipt_(std::move(onUnlockReceipt)),
      timing_(timing),
      deadlines_(new BootClockDeadlines(this)) {
    manager_.setDelegate(this);
}

BLELocalUnlockPeripheralPrototype::~BLELocalUnlockPeripheralPrototype() {
    manager_.setDelegate(nullptr);
}

void BLELocalUnlockPeripheralPrototype::writeStatus(BluetoothLinkState status,
                                                    const std::optional<std::string>& detail) {
    snapshot_ = {status, detail};
    deadlines_->cancel(statusRewrite_);
    statusRewrite_ = 0;
    // The status file is a courtesy to the other programs; the link goes on without it. A status
    // that could not be written is written again until it can: once the user has mended the
    // folder, the other programs learn the link's state without waiting for its next change,
    // which may never come.
    const bool written =
        runReportingFailure(lcDaemon, statusWriteFailure_, {"writing the Bluetooth status", {}},
                            [&](OperationStep& step) {
                                step.file = BLELocalConnectionStore::filePath();
                                BLELocalConnectionStore::save(status, detail);
                            });
    if (!written) {
        statusRewrite_ = deadlines_->after(statusRewriteSeconds, [this] {
            statusRewrite_ = 0;
            const Snapshot again = snapshot_;
            writeStatus(again.status, again.detail);
        });
    }
}

namespace {

// The status an adapter state writes; none for powered on, where publishing the service decides.
std::optional<BLELocalUnlockPeripheralPrototype::Snapshot> adapterStatus(AdapterState state) {
    switch (state) {
        case AdapterState::unknown:
            return {{BluetoothLinkState::starting, "Bluetoothの状態を確認中"}};
        case AdapterState::resetting:
            return {{BluetoothLinkState::starting, "Bluetoothを再準備中"}};
        case AdapterState::unsupported:
            return {{BluetoothLinkState::unsupported, "このMacはBluetooth LEに対応していません"}};
        case AdapterState::unauthorized:
            return {{BluetoothLinkState::unauthorized, "MacでBluetoothが許可されていません"}};
        case AdapterState::poweredOff:
            return {{BluetoothLinkState::off, "MacのBluetoothがオフです"}};
        case AdapterState::unreadable:
            return {{BluetoothLinkState::error, "Bluetoothの状態を取得できません"}};
        case AdapterState::poweredOn:
            break;
    }
    return std::nullopt;
}

}  // namespace

PeripheralFailure peripheralFailure(BLELocalUnlockPrototypeError word,
                                    const std::exception_ptr& error) {
    return {errorDescription(word), describeException(error)};
}

bool bluetoothUnusable(AdapterState state) {
    // The status file says the same of the state it writes, so the application and the daemon
    // never disagree on whether the phone can be reached.
    const auto status = adapterStatus(state);
    return status && quorvel::bluetoothUnusable(status->status);
}

void BLELocalUnlockPeripheralPrototype::adapterStateChanged(AdapterState state) {
    adapterState_ = state;
    if (const auto status = adapterStatus(state))
        writeStatus(status->status, status->detail);
    else
        publishService();
    if (bluetoothUnusable(state))
        failAll({errorDescription(BLELocalUnlockPrototypeError::bluetoothUnavailable)});
}

void BLELocalUnlockPeripheralPrototype::failAll(const PeripheralFailure& failure) {
    std::vector<UnlockCompletion> pending;
    while (!unlockContinuations_.empty()) {
        pending.push_back(*takeContinuation(unlockContinuations_.begin()->first));
    }
    deliveredRequestIds_.clear();
    deliveryRecoveryState_ = {};
    outboundFrames_.entries.clear();
    for (const auto& completion : pending)
        completion(failure);
}

void BLELocalUnlockPeripheralPrototype::publishService() {
    manager_.removeAllServices();
    servicePublished_ = true;
    manager_.addService({serviceUUID_, std::string(BLELocalPrototypeUUIDs::macToIOS),
                         std::string(BLELocalPrototypeUUIDs::iosToMac)});
}

void BLELocalUnlockPeripheralPrototype::serviceAdded(const std::optional<std::string>& error) {
    if (error) {
        writeStatus(BluetoothLinkState::error, *error);
        failAll({errorDescription(BLELocalUnlockPrototypeError::serviceFailed), *error});
        return;
    }
    startAdvertisingIfNeeded();
    writeStatus(BluetoothLinkState::advertising, "iPhoneを待っています");
}

void BLELocalUnlockPeripheralPrototype::startAdvertisingIfNeeded() {
    if (manager_.state() == AdapterState::poweredOn && !manager_.isAdvertising()) {
        manager_.startAdvertising(serviceUUID_);
    }
}

void BLELocalUnlockPeripheralPrototype::advertisingStarted(
    const std::optional<std::string>& error) {
    if (!error)
        return;
    writeStatus(BluetoothLinkState::error, *error);
    failAll({errorDescription(BLELocalUnlockPrototypeError::serviceFailed), *error});
}

void BLELocalUnlockPeripheralPrototype::restartPublishedService() {
    manager_.stopAdvertising();
    manager_.removeAllServices();
    servicePublished_ = false;
    if (manager_.state() == AdapterState::poweredOn)
        publishService();
}

void BLELocalUnlockPeripheralPrototype::refreshAdvertisingIdentity(
    const std::optional<std::string>& macDeviceId) {
    macDeviceId_ = macDeviceId;
    const std::string uuid = BLELocalAdvertisementIdentity::serviceUUID(macDeviceId);
    if (uuid == serviceUUID_)
        return;
    serviceUUID_ = uuid;
    subscribedCentrals_.clear();
    outboundFrames_.entries.clear();
    servicePublished_ = false;
    // The pairing offer must survive the switch to the unpaired identity it is offered under.
    if (macDeviceId)
        latestPairingOffer_.reset();
    manager_.stopAdvertising();
    manager_.removeAllServices();
    if (manager_.state() == AdapterState::poweredOn)
        publishService();
}

void BLELocalUnlockPeripheralPrototype::centralSubscribed(
    const bluetooth::SubscribedCentral& central, const std::string& characteristicUUID) {
    if (!sameUuidText(characteristicUUID, BLELocalPrototypeUUIDs::macToIOS))
        return;
    std::erase_if(subscribedCentrals_,
                  [&](const auto& known) { return known.identifier == central.identifier; });
    subscribedCentrals_.push_back(central);
    startAdvertisingIfNeeded();
    writeStatus(BluetoothLinkState::connected,
                "iPhoneからのBluetooth応答履歴あり。現在の到達は解除申請の送信時に確認します");

    BLELocalPrototypeWireMessage refresh;
    refresh.version = 1;
    refresh.kind = Kind::stateRefreshRequest;
    refresh.requestId = "state_refresh_" + newUuidText();
    refresh.macDeviceId = macDeviceId_;
    std::vector<BLELocalPrototypeWireMessage> bestEffort{refresh};
    if (latestPairingOffer_)
        bestEffort.push_back(*latestPairingOffer_);
    for (auto& message : std::exchange(queuedMessages_, {}))
        bestEffort.push_back(message);
    for (const auto& message : bestEffort) {
        try {
            enqueue(message);
        } catch (const std::exception& error) {
            // A message that cannot be framed is dropped; the others still go.
            const std::string kind(nameOf<Kind>(message.kind, bleLocalPrototypeMessageKindNames));
            reportFailure(lcDaemon, {"sending the " + kind + " message to the iPhone", {}},
                          error.what());
        }
    }
    for (const auto& message : deliveryRecoveryState_.activeMessages()) {
        if (deliveredRequestIds_.contains(message.requestId.value_or("")))
            continue;
        try {
            enqueue(message);
        } catch (...) {
            failAll(peripheralFailure(BLELocalUnlockPrototypeError::messageUnsendable,
                                      std::current_exception()));
            return;
        }
    }
}

void BLELocalUnlockPeripheralPrototype::centralUnsubscribed(const std::string& centralIdentifier,
                                                            const std::string&) {
    std::erase_if(subscribedCentrals_,
                  [&](const auto& known) { return known.identifier == centralIdentifier; });
    if (!subscribedCentrals_.empty())
        return;
    startAdvertisingIfNeeded();
    // A link that went down with the adapter (switched off, bluetoothd gone) ends on its own
    // path, which may come after the adapter's status was written: that status stays.
    if (manager_.state() == AdapterState::poweredOn)
        writeStatus(BluetoothLinkState::advertising,
                    "iPhoneとの接続が切れました。再接続を待っています");
}

void BLELocalUnlockPeripheralPrototype::send(const BLELocalPrototypeWireMessage& message) {
    if (message.kind == Kind::pairingOffer)
        latestPairingOffer_ = message;
    enqueue(message);
}

void BLELocalUnlockPeripheralPrototype::enqueue(const BLELocalPrototypeWireMessage& message) {
    if (subscribedCentrals_.empty()) {
        // Unlock requests and pairing offers are re-sent from their own records on the next
        // subscription; anything else waits here for it.
        if (message.kind != Kind::unlockRequest && message.kind != Kind::pairingOffer) {
            queuedMessages_.push_back(message);
            // A device that writes without ever subscribing must not grow this without end;
            // a subscribing phone asks for a state refresh anyway, so the newest are enough.
            if (queuedMessages_.size() > maximumQueuedMessages)
                queuedMessages_.erase(queuedMessages_.begin());
        }
        return;
    }
    const std::string encoded = encodeBLELocalPrototypeWireMessage(message);
    std::int64_t frameSize = largestFrame;
    for (const auto& central : subscribedCentrals_) {
        frameSize = std::min(frameSize, central.maximumUpdateValueLength);
    }
    frameSize = std::clamp(frameSize, smallestFrame, largestFrame);
    auto frames = BLELocalPrototypeChunkCodec::frames(bytesOf(encoded), frameSize, Uuid::random());
    outboundFrames_.append(std::move(frames), message.requestId);
    flushOutboundFrames();
}

void BLELocalUnlockPeripheralPrototype::flushOutboundFrames() {
    if (!servicePublished_)
        return;
    std::vector<std::string> centrals;
    for (const auto& central : subscribedCentrals_)
        centrals.push_back(central.identifier);
    while (!outboundFrames_.entries.empty()) {
        if (!manager_.updateValue(outboundFrames_.entries.front().data, centrals))
            return;
        outboundFrames_.entries.pop_front();
    }
}

void BLELocalUnlockPeripheralPrototype::readyToUpdateSubscribers() {
    flushOutboundFrames();
}

}  // namespace quorvel::daemon
