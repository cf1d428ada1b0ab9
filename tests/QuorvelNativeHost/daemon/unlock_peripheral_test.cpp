/*
 * Tests the unlock peripheral against the fake platform of PeripheralTest. Each test starts the
 * peripheral and drives the fake through adapter states, subscriptions and transmit room. It then
 * reads what the fake sent, the status file, the snapshot and the notifications posted. Together
 * they cover the published and advertised service, the status for each adapter state, which
 * requests fail at once, subscriptions per central, frame size and back pressure, the bounded
 * outbound queue, identity refresh and platform failures. Table tests run every row on one
 * peripheral, and each row ends by powering on and waiting for advertising, so the next row starts
 * from the same state.
 */
#include <gtest/gtest.h>

#include "daemon_test_support.hpp"

namespace quorvel::daemon::testing {
namespace {

using bluetooth::AdapterState;

// Each request gets a sealed context of its own, so a sent message equals only the request with
// the same id.
Message unlockRequest(const std::string& id) {
    Message message = messageOf(Kind::unlockRequest, id);
    message.encryptedContext = "sealed-" + id;
    return message;
}

// Starting with identity mac-1 publishes a service with the UUID derived from that id, using the
// shared notify and write characteristics, and advertises the same UUID.
TEST_F(PeripheralTest, PublishesTheServiceAndAdvertisesItsUuidWhenPoweredOn) {
    start("mac-1");
    const std::string expected = BLELocalAdvertisementIdentity::serviceUUID("mac-1");
    ASSERT_TRUE(fake.published);
    EXPECT_EQ(fake.published->serviceUUID, expected);
    EXPECT_EQ(fake.published->notifyCharacteristicUUID, notifyUUID);
    EXPECT_EQ(fake.published->writeCharacteristicUUID, writeUUID);
    EXPECT_EQ(fake.advertisedServiceUUID, expected);
    EXPECT_EQ(statusFile()->status, BluetoothLinkState::advertising);
    EXPECT_EQ(statusFile()->detail, "iPhoneを待っています");
}

// For each adapter state, checks four things: the status and detail written, exactly one
// connectionChanged notification, and whether a request made while powered on fails. unknown and
// resetting keep the request pending; every other state fails it with bluetooth_unavailable and
// leaves no active delivery messages.
TEST_F(PeripheralTest, AdapterStateTable) {
    start();
    const struct {
        AdapterState state;
        BluetoothLinkState status;
        std::string detail;
        bool failsRequests;
    } cases[] = {
        {AdapterState::unknown, BluetoothLinkState::starting, "Bluetoothの状態を確認中", false},
        {AdapterState::resetting, BluetoothLinkState::starting, "Bluetoothを再準備中", false},
        {AdapterState::unsupported, BluetoothLinkState::unsupported,
         "このMacはBluetooth LEに対応していません", true},
        {AdapterState::unauthorized, BluetoothLinkState::unauthorized,
         "MacでBluetoothが許可されていません", true},
        {AdapterState::poweredOff, BluetoothLinkState::off, "MacのBluetoothがオフです", true},
        {AdapterState::unreadable, BluetoothLinkState::error, "Bluetoothの状態を取得できません",
         true},
    };
    for (const auto& c : cases) {
        // A fresh waiter and request for each row, made while the adapter is still on, so the row
        // shows what the state change does to a pending request.
        UnlockWaiter waiter;
        peripheral->requestUnlock(unlockRequest("r"), 600, waiter.completion());
        // Cleared after the request, so only the notification from the state change is counted.
        poster.clear();
        fake.setState(c.state);
        EXPECT_EQ(statusFile()->status, c.status);
        EXPECT_EQ(statusFile()->detail, c.detail);
        EXPECT_EQ(peripheral->snapshot().status, c.status);
        EXPECT_EQ(poster.posted(),
                  std::vector<std::string>{"app.quorvel.bleBridge.connectionChanged"});
        EXPECT_EQ(waiter.done(), c.failsRequests) << BluetoothLinkStatus(c.status).word();
        if (c.failsRequests) {
            EXPECT_EQ(waiter.failure(), "bluetooth_unavailable");
            EXPECT_FALSE(peripheral->isPending("r"));
            EXPECT_TRUE(peripheral->deliveryRecoveryState().activeMessages().empty());
        } else {
            EXPECT_TRUE(peripheral->isPending("r"));
            fake.setState(AdapterState::poweredOff);  // ends the request before the next row
        }
        // Powering on again brings the peripheral back to advertising, the state every row starts
        // from.
        fake.setState(AdapterState::poweredOn);
        ASSERT_TRUE(runLoopUntil(
            [&] { return peripheral->snapshot().status == BluetoothLinkState::advertising; }));
    }
}

// Before anyone subscribes, nothing is sent. The pairing offer is kept as the latest offer, not
// queued, so the queue holds only the receipt, and the unlock waits. On subscription they go out
// in a fixed order: a fresh state refresh request, the offer, the queued messages, then the
// undelivered unlock.
TEST_F(PeripheralTest, ASubscriptionSendsRefreshOfferQueuedThenUndeliveredUnlocks) {
    start("mac-1");
    Message offer = messageOf(Kind::pairingOffer, "event_1");
    offer.pairingSessionId = "pair_1";
    peripheral->send(offer);
    peripheral->send(messageOf(Kind::targetSyncReceipt, "sync-1"));
    UnlockWaiter waiter;
    peripheral->requestUnlock(unlockRequest("req-1"), 600, waiter.completion());
    EXPECT_EQ(peripheral->snapshot().status, BluetoothLinkState::waiting);
    EXPECT_EQ(peripheral->snapshot().detail, "iPhoneアプリまたはBluetooth接続を待っています");
    EXPECT_TRUE(fake.sent.empty());
    EXPECT_EQ(peripheral->latestPairingOffer(), offer);
    EXPECT_EQ(peripheral->queuedMessages().size(), 1u);

    subscribe();
    EXPECT_EQ(peripheral->snapshot().status, BluetoothLinkState::connected);
    EXPECT_EQ(peripheral->snapshot().detail,
              "iPhoneからのBluetooth応答履歴あり。現在の到達は解除申請の送信時に確認します");
    const auto sent = messagesSent(fake);
    ASSERT_EQ(kindsOf(sent), (std::vector<Kind>{Kind::stateRefreshRequest, Kind::pairingOffer,
                                                Kind::targetSyncReceipt, Kind::unlockRequest}));
    // The refresh id is "state_refresh_" (14 characters) followed by a UUID, whose text form must
    // round-trip unchanged.
    EXPECT_EQ(sent[0].requestId->rfind("state_refresh_", 0), 0u);
    const std::string uuidText = sent[0].requestId->substr(14);
    ASSERT_TRUE(Uuid::parse(uuidText));
    EXPECT_EQ(Uuid::parse(uuidText)->text(), uuidText);  // upper case
    EXPECT_EQ(sent[0].macDeviceId, "mac-1");
    EXPECT_EQ(sent[1], offer);
    EXPECT_EQ(sent[3], unlockRequest("req-1"));
    EXPECT_TRUE(peripheral->queuedMessages().empty());
    // After a subscription with room to send, both the message queue and the frame queue are
    // empty.
    EXPECT_TRUE(peripheral->outboundFrames().entries.empty());
}

// A subscription to the write characteristic is ignored. A second subscription from the same
// central replaces its update length (185, then 100) instead of adding an entry.
TEST_F(PeripheralTest, SubscriptionsAreKeptOncePerCentralAndOnlyForTheNotifyCharacteristic) {
    start();
    fake.subscribe("phone", 185, writeUUID);
    EXPECT_TRUE(peripheral->subscribedCentrals().empty());
    EXPECT_TRUE(fake.sent.empty());
    subscribe("phone", 185);
    subscribe("phone", 100);
    ASSERT_EQ(peripheral->subscribedCentrals().size(), 1u);
    EXPECT_EQ(peripheral->subscribedCentrals()[0].maximumUpdateValueLength, 100);
    subscribe("tablet", 185);
    fake.unsubscribe("phone", writeUUID);  // any characteristic ends the central's subscription
    ASSERT_EQ(peripheral->subscribedCentrals().size(), 1u);
    EXPECT_EQ(peripheral->snapshot().status, BluetoothLinkState::connected);
    fake.unsubscribe("tablet", notifyUUID);
    // Only when the last subscriber leaves does the status drop back to advertising, with the
    // reconnect detail.
    EXPECT_EQ(peripheral->snapshot().status, BluetoothLinkState::advertising);
    EXPECT_EQ(peripheral->snapshot().detail, "iPhoneとの接続が切れました。再接続を待っています");
}

// A request that comes while the adapter's state already says that Bluetooth cannot be used
// fails at once, as the state's change failed the requests pending then: no phone can be reached,
// and the delivery checks would only end it half a minute later as undelivered. The status file
// keeps the state's status. While the state is still being found out, the request waits as ever.
TEST_F(PeripheralTest, ARequestWhileBluetoothCannotBeUsedFailsAtOnceAndLeavesTheStatus) {
    // Each row sets the state first, then makes the request, so the state is already known when
    // the request arrives.
    start();
    const struct {
        AdapterState state;
        bool failsAtOnce;
    } cases[] = {
        {AdapterState::unsupported, true}, {AdapterState::unauthorized, true},
        {AdapterState::poweredOff, true},  {AdapterState::unreadable, true},
        {AdapterState::unknown, false},    {AdapterState::resetting, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        fake.setState(c.state);
        // The status before the request, kept to show that a failing request writes nothing of its
        // own.
        const auto statusBefore = statusFile();
        poster.clear();
        UnlockWaiter waiter;
        peripheral->requestUnlock(unlockRequest("r"), 600, waiter.completion());
        EXPECT_EQ(waiter.done(), c.failsAtOnce);
        if (c.failsAtOnce) {
            EXPECT_EQ(waiter.failure(), "bluetooth_unavailable");
            EXPECT_FALSE(peripheral->isPending("r"));
            EXPECT_TRUE(peripheral->deliveryRecoveryState().activeMessages().empty());
            EXPECT_EQ(statusFile(), statusBefore);
            EXPECT_TRUE(poster.posted().empty()) << "a status was written";
            // Its delivery check, had one been set, would have come by now.
            runPastBootClock(fastDelivery().deliveryCheckSeconds * 2);
            EXPECT_EQ(statusFile(), statusBefore);
        } else {
            EXPECT_TRUE(peripheral->isPending("r"));
            EXPECT_EQ(statusFile()->status, BluetoothLinkState::waiting);
            fake.setState(AdapterState::poweredOff);  // ends the request before the next row
            EXPECT_EQ(waiter.failure(), "bluetooth_unavailable");
        }
        fake.setState(AdapterState::poweredOn);
        ASSERT_TRUE(runLoopUntil(
            [&] { return peripheral->snapshot().status == BluetoothLinkState::advertising; }));
    }
}

// The phone's subscription may end after the adapter's new state was reported (the radio's
// links close on a path of their own): the adapter's status is the one that stays.
TEST_F(PeripheralTest, ASubscriptionEndingAfterTheAdapterWentLeavesTheAdapterStatus) {
    // Each row subscribes, changes the adapter state, then ends the subscription; the status and
    // snapshot must still show the adapter's state, not advertising.
    start();
    const struct {
        AdapterState state;
        BluetoothLinkState status;
        std::string detail;
    } cases[] = {
        {AdapterState::poweredOff, BluetoothLinkState::off, "MacのBluetoothがオフです"},
        {AdapterState::resetting, BluetoothLinkState::starting, "Bluetoothを再準備中"},
        {AdapterState::unsupported, BluetoothLinkState::unsupported,
         "このMacはBluetooth LEに対応していません"},
        {AdapterState::unauthorized, BluetoothLinkState::unauthorized,
         "MacでBluetoothが許可されていません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(BluetoothLinkStatus(c.status).word());
        // A new subscription every row, since the previous row's unsubscribe removed the phone.
        subscribe();
        ASSERT_EQ(statusFile()->status, BluetoothLinkState::connected);
        fake.setState(c.state);
        fake.unsubscribe("phone", notifyUUID);
        EXPECT_EQ(statusFile()->status, c.status);
        EXPECT_EQ(statusFile()->detail, c.detail);
        EXPECT_EQ(peripheral->snapshot().status, c.status);
        fake.setState(AdapterState::poweredOn);
        ASSERT_TRUE(runLoopUntil(
            [&] { return peripheral->snapshot().status == BluetoothLinkState::advertising; }));
    }
}

// The frame size is the smallest subscriber length clamped to 64..512. {185,40}: 40 is below 64,
// so 64. {1000,600}: 600 is above 512, so 512. {185,300}: 185. {0,0}: 64.
TEST_F(PeripheralTest, FrameSizeFollowsTheSmallestSubscriberWithinBounds) {
    const struct {
        std::int64_t first, second, frameSize;
    } cases[] = {{185, 40, 64}, {1000, 600, 512}, {185, 300, 185}, {0, 0, 64}};
    for (const auto& c : cases) {
        fake.sent.clear();
        // A new peripheral per row, so the last row's subscribers cannot lower the minimum.
        peripheral.reset();
        start();
        subscribe("a", c.first);
        subscribe("b", c.second);
        fake.sent.clear();
        Message big = messageOf(Kind::targetSyncReceipt, "x");
        big.trustSignature = std::string(3000, 's');
        peripheral->send(big);
        ASSERT_GT(fake.sent.size(), 2u);
        // Every frame but the last must be full size; the last carries the remainder and may be
        // shorter.
        for (std::size_t i = 0; i + 1 < fake.sent.size(); ++i) {
            EXPECT_EQ(static_cast<std::int64_t>(fake.sent[i].data.size()), c.frameSize);
        }
        // One send reaches both subscribed centrals together.
        EXPECT_EQ(fake.sent.front().centrals, (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(messagesSent(fake).back(), big);
    }
}

// A transmit room of 2 lets two of the five frames out and keeps three queued. Adding room for one
// sends exactly the frame at the queue's front, so sending resumes in order.
TEST_F(PeripheralTest, BackPressureResumesWhereItStopped) {
    start();
    subscribe("phone", 64);
    fake.sent.clear();
    Message message = messageOf(Kind::targetSyncReceipt, "x");
    message.trustSignature = std::string(100, 's');  // five frames of 64 bytes
    fake.transmitRoom = 2;
    peripheral->send(message);
    EXPECT_EQ(fake.sent.size(), 2u);
    EXPECT_EQ(peripheral->outboundFrames().entries.size(), 3u);
    const Bytes third = peripheral->outboundFrames().entries.front().data;
    fake.makeRoom(1);
    ASSERT_EQ(fake.sent.size(), 3u);
    EXPECT_EQ(fake.sent[2].data, third);
    // Opening the room fully lets the rest go, and the frames reassemble into the one message.
    fake.makeRoom(-1);
    EXPECT_TRUE(peripheral->outboundFrames().entries.empty());
    EXPECT_EQ(messagesSent(fake), std::vector<Message>{message});
}

// A phone that subscribed and then stopped taking notifications must not make the queue grow
// without end: the frames of the newest 64 messages are kept, whole.
TEST_F(PeripheralTest, AStalledLinkHoldsTheFramesOfTheNewestMessagesOnly) {
    // With no transmit room nothing leaves, so all 100 messages pile up and the queue holds
    // maximumMessages of them. Once drained, the 64 sent are sync-36 to sync-99 in order (100 − 64
    // = 36), each with all of its frames.
    start();
    subscribe("phone", 64);
    fake.sent.clear();
    fake.transmitRoom = 0;
    constexpr int messages = 100;
    for (int i = 0; i < messages; ++i) {
        Message message = messageOf(Kind::targetSyncReceipt, "sync-" + std::to_string(i));
        message.trustSignature = std::string(100, 's');  // several frames each
        peripheral->send(message);
    }
    EXPECT_EQ(peripheral->outboundFrames().messageCount(),
              BLELocalOutboundFrameQueue::maximumMessages);
    fake.makeRoom(-1);
    const auto sent = messagesSent(fake);
    ASSERT_EQ(sent.size(), 64u);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(sent[i].requestId, "sync-" + std::to_string(messages - 64 + i));
    EXPECT_TRUE(peripheral->outboundFrames().entries.empty());
}

// A blank id still counts as the default identity. It is stored as given, but nothing is
// republished and the subscriber is kept.
TEST_F(PeripheralTest, IdentityRefreshWithTheSameIdChangesOnlyTheStoredId) {
    start();
    subscribe();
    const int published = fake.addServiceCalls;
    peripheral->refreshAdvertisingIdentity(std::string("   "));  // blank: still the default
    EXPECT_EQ(peripheral->macDeviceId(), "   ");
    EXPECT_EQ(fake.addServiceCalls, published);
    EXPECT_EQ(peripheral->subscribedCentrals().size(), 1u);
}

// Moving to a paired id drops the subscribers, the frames still waiting and the pairing offer. The
// new UUID is advertised on a later turn of the loop, hence the wait.
TEST_F(PeripheralTest, IdentityRefreshToAPairedIdRepublishesAndForgetsTheLink) {
    start();
    Message offer = messageOf(Kind::pairingOffer, "event_1");
    peripheral->send(offer);
    subscribe("phone", 64);
    fake.transmitRoom = 0;
    peripheral->send(messageOf(Kind::targetSyncReceipt, "waiting-frames"));
    ASSERT_FALSE(peripheral->outboundFrames().entries.empty());

    peripheral->refreshAdvertisingIdentity(std::string("mac-2"));
    const std::string uuid = BLELocalAdvertisementIdentity::serviceUUID("mac-2");
    EXPECT_EQ(peripheral->serviceUUID(), uuid);
    EXPECT_TRUE(peripheral->subscribedCentrals().empty());
    EXPECT_TRUE(peripheral->outboundFrames().entries.empty());
    EXPECT_FALSE(peripheral->latestPairingOffer());
    ASSERT_TRUE(runLoopUntil([&] { return fake.advertisedServiceUUID == uuid; }));
    EXPECT_EQ(fake.published->serviceUUID, uuid);
}

// Going back to the default identity keeps the latest pairing offer and advertises the default
// service UUID.
TEST_F(PeripheralTest, IdentityRefreshToTheDefaultKeepsThePairingOffer) {
    start("mac-1");
    peripheral->send(messageOf(Kind::pairingOffer, "event_1"));
    peripheral->refreshAdvertisingIdentity(std::nullopt);
    EXPECT_TRUE(peripheral->latestPairingOffer());
    EXPECT_EQ(peripheral->serviceUUID(), BLELocalPrototypeUUIDs::service);
}

// While powered off, a refresh only changes the identity: no service is added or published.
TEST_F(PeripheralTest, IdentityRefreshWhilePoweredOffDoesNotPublish) {
    start();
    fake.setState(AdapterState::poweredOff);
    const int published = fake.addServiceCalls;
    peripheral->refreshAdvertisingIdentity(std::string("mac-3"));
    EXPECT_EQ(fake.addServiceCalls, published);
    EXPECT_FALSE(fake.published);
    EXPECT_FALSE(peripheral->isServicePublished());
}

// Built directly, with a fake whose service registration fails, no identity and pass-through
// handlers; the request made while starting ends once the failure is reported.
TEST_F(PeripheralTest, PlatformFailuresAreWrittenAndFailPendingRequests) {
    fake.addServiceError = "GATT registration refused";
    peripheral = std::make_unique<BLELocalUnlockPeripheralPrototype>(
        fake, std::nullopt, [](const Message&) {}, [](const Message&) { return true; },
        fastDelivery());
    UnlockWaiter waiter;
    peripheral->requestUnlock(unlockRequest("r"), 600, waiter.completion());
    ASSERT_TRUE(runLoopUntil([&] { return waiter.done(); }));
    // The requester gets the word; the platform's own text is for the log and the status.
    EXPECT_EQ(waiter.failure(), "bluetooth_service_failed");
    // The failure's cause holds the platform's text, while the requester sees only
    // bluetooth_service_failed.
    EXPECT_EQ(std::get<PeripheralFailure>(waiter.outcome->value()).cause,
              "GATT registration refused");
    EXPECT_EQ(statusFile()->status, BluetoothLinkState::error);
    EXPECT_EQ(statusFile()->detail, "GATT registration refused");
}

}  // namespace
}  // namespace quorvel::daemon::testing
