/*
 * Tests the request processor over a peripheral started by the PeripheralTest fixture. Requests
 * are saved into the bridge store, and a call to processPendingRequests picks them up. The tests
 * then read back what the store holds, which notifications were posted and whether the peripheral
 * still has the request pending. A pass writes only an incomplete response and posts one response
 * notification at once; the serving itself finishes on later turns of the event loop, which is why
 * most checks wait with runLoopUntil. Cancellation, pairing offers that move the advertised
 * identity, and a mailbox that cannot be parsed are covered as well.
 */
#include "QuorvelNativeHost/daemon/request_processor.hpp"

#include <gtest/gtest.h>

#include "QuorvelShared/bridge/ble_local_bridge_store.hpp"
#include "QuorvelShared/bridge/ble_local_pairing_session_store.hpp"
#include "QuorvelShared/bridge/mac_link_configuration_store.hpp"
#include "QuorvelShared/support/clock.hpp"
#include "daemon_test_support.hpp"

namespace quorvel::daemon::testing {
namespace {

// The one notification a pass posts after writing responses; tests compare the poster's list
// against it.
const std::string responseNotification = "app.quorvel.bleBridge.response";

class ProcessorTest : public PeripheralTest {
protected:
    // The peripheral must be started before the processor is built, since the processor is made
    // from `*peripheral`.
    void SetUp() override {
        start("mac-1", UnlockDeliveryTiming{});
        processor = std::make_unique<BLELocalBridgeRequestProcessor>(*peripheral);
    }
    // Sets the message's own requestId to `id` so the stored key and the message agree; the req-2
    // case further down saves directly to keep a message without an id.
    void request(const std::string& id, Message message, std::int64_t timeoutSeconds = 600) {
        message.requestId = id;
        BLELocalBridgeStore::saveRequest({id, message, timeoutSeconds});
    }
    std::optional<BLELocalBridgeResponse> response(const std::string& id) {
        return BLELocalBridgeStore::loadResponse(id);
    }
    // A pick-up mark alone is a response with `completed` false, so this stays false until the
    // request has really ended.
    bool completed(const std::string& id) {
        const auto found = response(id);
        return found && found->completed;
    }
    // A served request leaves the pending list, but a cancelled one stays there (one remains after
    // cancelAll).
    std::size_t pendingCount() { return BLELocalBridgeStore::loadPendingRequests().size(); }

    std::unique_ptr<BLELocalBridgeRequestProcessor> processor;
};

// Carries no id; request() gives it the one the test stores it under.
Message unlockRequest() {
    Message message = messageOf(Kind::unlockRequest);
    message.encryptedContext = "sealed";
    return message;
}

// Traces both stages: right after the pass, the response is the pick-up mark {id, false, none,
// none} and one notification is posted; on a later turn it becomes {id, true, none, none} and the
// request leaves the store.
TEST_F(ProcessorTest, APassMarksThePickUpAndServesOnALaterTurn) {
    request("sync-1", messageOf(Kind::targetSyncReceipt));
    poster.clear();
    processor->processPendingRequests();
    EXPECT_EQ(response("sync-1"),
              (BLELocalBridgeResponse{"sync-1", false, std::nullopt, std::nullopt}));
    EXPECT_EQ(poster.posted(), std::vector<std::string>{responseNotification});
    EXPECT_TRUE(processor->isServing("sync-1"));

    ASSERT_TRUE(runLoopUntil([&] { return completed("sync-1"); }));
    EXPECT_EQ(response("sync-1"),
              (BLELocalBridgeResponse{"sync-1", true, std::nullopt, std::nullopt}));
    EXPECT_EQ(pendingCount(), 0u);
    EXPECT_FALSE(processor->isServing("sync-1"));
    EXPECT_EQ(peripheral->queuedMessages().size(), 1u);  // nobody subscribed: kept for later
}

// A stored response that already holds a receipt keeps that message through the pass, yet the
// request is still handed to the peripheral.
TEST_F(ProcessorTest, AnExistingResponseIsLeftAsItIsAndTheRequestServedAgain) {
    request("req-1", unlockRequest());
    Message receipt = messageOf(Kind::unlockReceipt, "req-1");
    BLELocalBridgeStore::saveResponse({"req-1", false, receipt, std::nullopt});
    poster.clear();
    processor->processPendingRequests();
    EXPECT_EQ(response("req-1")->message, receipt);
    EXPECT_EQ(poster.posted(), std::vector<std::string>{responseNotification});
    ASSERT_TRUE(runLoopUntil([&] { return peripheral->isPending("req-1"); }));
}

// Once req-1 is pending at the peripheral, a second pass neither posts anything nor rewrites its
// response, which stays the bare pick-up mark.
TEST_F(ProcessorTest, ARequestBeingServedIsSkippedByLaterPasses) {
    request("req-1", unlockRequest());
    processor->processPendingRequests();
    ASSERT_TRUE(runLoopUntil([&] { return peripheral->isPending("req-1"); }));
    poster.clear();
    processor->processPendingRequests();
    testkit::drainLoop();
    EXPECT_TRUE(poster.posted().empty());
    EXPECT_EQ(response("req-1"),
              (BLELocalBridgeResponse{"req-1", false, std::nullopt, std::nullopt}));
}

// With a phone subscribed, its written approval becomes the response's message, with `completed`
// true, and the request leaves the pending list.
TEST_F(ProcessorTest, AnUnlockRequestIsAnsweredWithThePhonesReply) {
    subscribe();
    request("req-1", unlockRequest());
    processor->processPendingRequests();
    ASSERT_TRUE(runLoopUntil([&] { return peripheral->isPending("req-1"); }));
    Message approval = messageOf(Kind::unlockApproval, "req-1");
    approval.approvedDurationSeconds = 300;
    ASSERT_EQ(phoneWrites(approval), bluetooth::AttResult::success);
    // Answers that come in one turn of the loop are written together on the next.
    ASSERT_TRUE(runLoopUntil([&] { return completed("req-1"); }));
    EXPECT_EQ(response("req-1"), (BLELocalBridgeResponse{"req-1", true, approval, std::nullopt}));
    EXPECT_EQ(pendingCount(), 0u);
}

// req-1 has a one-second timeout and no subscriber, so it ends as a timeout. req-2 has no id in
// its message and is refused as invalid. Both come back as short error words.
TEST_F(ProcessorTest, PeripheralFailuresAreWrittenWithTheirTexts) {
    request("req-1", unlockRequest(), 1);
    Message noId = unlockRequest();
    BLELocalBridgeStore::saveRequest({"req-2", noId, 600});  // the message itself has no id
    processor->processPendingRequests();
    ASSERT_TRUE(runLoopUntil([&] { return completed("req-1") && completed("req-2"); }));
    EXPECT_EQ(response("req-1")->error, "iphone_bluetooth_timeout");
    EXPECT_EQ(response("req-2")->error, "bluetooth_message_invalid");
    // A failed request is answered with an error only, never a message.
    EXPECT_FALSE(response("req-1")->message);
}

// A message too long for the frames of the link fails with the daemon's word, not the frame
// error's English text, which goes to the daemon's line for the request instead.
TEST_F(ProcessorTest, AMessageThatCannotBeFramedFailsWithAWordAndLogsWhy) {
    // Frames of 64 bytes carry 40 each, and a message has at most 65535 of them.
    subscribe("phone", 20);
    // Each kind is tried in turn under a request id made from its own name, so the log line can be
    // matched per kind.
    for (const Kind kind : {Kind::unlockRequest, Kind::targetSyncReceipt}) {
        const std::string id(nameOf<Kind>(kind, bleLocalPrototypeMessageKindNames));
        SCOPED_TRACE(id);
        Message message = messageOf(kind);
        // Worked number: 40 × 65535 = 2,621,400 bytes would still fit. One byte more needs a
        // 65,536th frame, one past the limit.
        message.encryptedContext = std::string(40 * 65535 + 1, 'A');
        request(id, message);
        ::testing::internal::CaptureStderr();
        processor->processPendingRequests();
        // The wait runs while stderr is still captured, so the log line written when the request
        // fails is in `errors` before the assertions read it.
        const bool answered = runLoopUntil([&] { return completed(id); });
        const std::string errors = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(answered);
        EXPECT_EQ(response(id)->error, "bluetooth_message_unsendable");
        EXPECT_NE(errors.find("request " + id +
                              " to the iPhone: bluetooth_message_unsendable (Bluetooth frame "
                              "error: tooManyFrames)"),
                  std::string::npos)
            << errors;
    }
}

TEST_F(ProcessorTest, CancelledRequestsWriteNothing) {
    request("req-1", unlockRequest(), 1);
    processor->processPendingRequests();
    ASSERT_TRUE(runLoopUntil([&] { return peripheral->isPending("req-1"); }));
    processor->cancelAll();
    EXPECT_FALSE(processor->isServing("req-1"));
    ASSERT_TRUE(runLoopUntil([&] { return !peripheral->isPending("req-1"); }));
    EXPECT_FALSE(completed("req-1"));
    EXPECT_EQ(pendingCount(), 1u);
}

// A paired configuration for mac-1 plus an offer ending in one second. The advertised service goes
// from the paired UUID to the default one while the offer lasts, then back to the paired one.
TEST_F(ProcessorTest, APairingOfferAdvertisesTheDefaultIdentityUntilItExpires) {
    MacLinkConfigurationStore::save(
        {"https://api.quorvel.app", "", "mac-1", "ios-1", "c2lnbg==", "ZW5j", 600, 120});
    const Date expiresAt = systemClock().now().addingSeconds(1.0);
    BLELocalPairingSessionStore::save({"pair_1", "123456", expiresAt, "mac-1", {}});
    Message offer = messageOf(Kind::pairingOffer);
    offer.pairingSessionId = "pair_1";
    offer.expiresAt = expiresAt;
    request("event_1", offer);
    processor->processPendingRequests();
    ASSERT_TRUE(runLoopUntil([&] { return completed("event_1"); }));
    EXPECT_EQ(response("event_1"),
              (BLELocalBridgeResponse{"event_1", true, std::nullopt, std::nullopt}));
    // A loaded machine may reach this line after the offer's end: what is checked is the
    // order of publications, and the offer kept for as long as the default identity is out.
    if (peripheral->serviceUUID() == BLELocalPrototypeUUIDs::service) {
        EXPECT_TRUE(peripheral->latestPairingOffer());
    }
    // The service UUID derived from the mac id; it is the identity advertised before and after the
    // offer.
    const std::string paired = BLELocalAdvertisementIdentity::serviceUUID("mac-1");
    ASSERT_TRUE(runLoopUntil([&] { return fake.publishedServiceUUIDs.size() >= 3; }));
    EXPECT_EQ(
        fake.publishedServiceUUIDs,
        (std::vector<std::string>{paired, std::string(BLELocalPrototypeUUIDs::service), paired}));
    EXPECT_EQ(peripheral->serviceUUID(), paired);
    EXPECT_FALSE(peripheral->latestPairingOffer());
}

// The session store holds pair_2, so the offer for pair_1 is outdated. The offer for pair_2 has no
// expiresAt. Once the stored session's end has passed, neither offer brings back another identity,
// and the default service stays advertised.
TEST_F(ProcessorTest, AnOfferReplacedByANewerSessionOrWithoutExpiryIsNotRestored) {
    const Date expiresAt = systemClock().now().addingSeconds(0.5);
    BLELocalPairingSessionStore::save({"pair_2", "654321", expiresAt, "mac-1", {}});
    Message replaced = messageOf(Kind::pairingOffer);
    replaced.pairingSessionId = "pair_1";
    replaced.expiresAt = expiresAt;
    Message endless = messageOf(Kind::pairingOffer);
    endless.pairingSessionId = "pair_2";
    request("event_1", replaced);
    request("event_2", endless);
    processor->processPendingRequests();
    ASSERT_TRUE(runLoopUntil([&] { return completed("event_1") && completed("event_2"); }));
    // Moves past the session's end by its remaining seconds plus 0.2.
    runPastBootClock(expiresAt.secondsSince(systemClock().now()) + 0.2);  // past the offer's end
    EXPECT_EQ(peripheral->serviceUUID(), BLELocalPrototypeUUIDs::service);
}

// Unparsable JSON in the mailbox: the pass still counts as one and returns without throwing.
TEST_F(ProcessorTest, AnUnreadableMailboxEndsThePassQuietly) {
    std::filesystem::create_directories(BLELocalBridgeStore::stateURL().parent_path());
    testkit::writeFile(BLELocalBridgeStore::stateURL(), "{ not a mailbox");
    processor->processPendingRequests();
    testkit::drainLoop();
    EXPECT_EQ(processor->passCount(), 1);
}

}  // namespace
}  // namespace quorvel::daemon::testing
