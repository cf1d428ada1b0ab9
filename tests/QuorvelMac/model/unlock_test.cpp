// The unlock road against a fake bridge daemon: a second program that serves the mailbox and
// answers as the iPhone, signing with the iPhone's key.
#include <QProcess>
#include <sstream>
#include <string>
#include <vector>

#include "QuorvelShared/bridge/ble_local_bridge_store.hpp"
#include "QuorvelShared/bridge/ble_local_connection_store.hpp"
#include "QuorvelShared/bridge/mac_link_configuration_store.hpp"
#include "QuorvelShared/crypto/unlock_context_crypto.hpp"
#include "QuorvelShared/support/base64.hpp"
#include "QuorvelShared/support/files.hpp"
#include "QuorvelShared/support/json_reader.hpp"
#include "QuorvelShared/support/json_writer.hpp"
#include "QuorvelShared/unlockstate/allow_window_state_store.hpp"
#include "QuorvelShared/unlockstate/linked_unlock_revision_state_store.hpp"
#include "QuorvelShared/unlockstate/remote_open_event_store.hpp"
#include "QuorvelShared/unlockstate/synced_target_state_store.hpp"
#include "model_fixture.hpp"
#include "testkit/capture_error.hpp"

namespace quorvel::modeltest {
namespace {

using Kind = LockOverlayState::Status::Kind;

// Panel text for a request the bridge daemon never picks up.
const std::string bridgeNotRunningText =
    "MacアプリのBluetooth連携が起動していません。Macアプリを開き直してください";

// Fixture adding the phone's key pair, an optional fake daemon process, the overlay statuses seen
// during a request, and the model under test.
class UnlockTest : public ModelTest {
protected:
    // Fresh keys for each test: the public halves go into the link configuration and the private
    // signing key to the fake daemon, so its answers verify and the test can decrypt what was
    // sealed for the phone.
    DeviceKeyPair iPhone{P256SigningPrivateKey::generate(), P256KeyAgreementPrivateKey::generate()};
    std::unique_ptr<QProcess> fakeDaemon;
    std::vector<LockOverlayState::Status> statuses;
    std::unique_ptr<MacAppModel> model;

    // Gives the daemon 30 s to exit on its own, then kills it and waits again, so no daemon
    // outlives its test.
    void TearDown() override {
        if (fakeDaemon) {
            fakeDaemon->waitForFinished(30000);
            fakeDaemon->kill();
            fakeDaemon->waitForFinished(5000);
        }
    }

    // Writes the link configuration the model reads at start. Without the encryption key the
    // configuration is incomplete. With a poll timeout of 0 the request's timeout is 3600 s, as
    // the approval test expects; 7200 gives 7200.
    void pair(std::int64_t pollTimeoutSeconds = 0, bool withEncryptionKey = true) {
        MacLinkConfiguration configuration;
        configuration.backendBaseURL = "https://backend.example";
        configuration.macDeviceId = "dev_mac";
        configuration.iosDeviceId = "ios-device";
        configuration.iosSigningPublicKeyBase64 = iPhone.publicKeys().signingPublicKeyBase64;
        configuration.iosEncryptionPublicKeyBase64 =
            withEncryptionKey ? iPhone.publicKeys().encryptionPublicKeyBase64 : "";
        configuration.pollTimeoutSeconds = pollTimeoutSeconds;
        MacLinkConfigurationStore::save(configuration);
    }

    // Records each status the panel passes through, skipping changes that remove the panel, so
    // tests can check the order of a request's steps.
    void startModel() {
        model = makeModel();
        QObject::connect(model.get(), &MacAppModel::overlayChanged, [this] {
            if (model->overlay())
                statuses.push_back(model->overlay()->status);
        });
    }

    // The daemon gets the phone's private signing key and both device ids so its answers match
    // this pairing, and it records the request it served in request.json under the test home,
    // which recordedRequest reads.
    void startFakeDaemon(const QStringList& extra) {
        fakeDaemon = std::make_unique<QProcess>();
        fakeDaemon->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args = {
            "--signing-key",
            QString::fromStdString(base64Encode(iPhone.signingPrivateKey.rawRepresentation())),
            "--ios-device-id",
            "ios-device",
            "--mac-device-id",
            "dev_mac",
            "--record",
            QString::fromStdString((home.root() / "request.json").string())};
        // The macro names the fake daemon's program; extra holds each test's answer options.
        fakeDaemon->start(QUORVEL_FAKE_BRIDGE_DAEMON, args + extra);
        ASSERT_TRUE(fakeDaemon->waitForStarted(30000));
    }

    const MacLockTarget& target() const { return model->targets()[0]; }

    // Requests the first target's unlock from its lock panel and waits for the road's end;
    // what the program wrote on standard error meanwhile goes to `errors`.
    void requestAndWait() {
        // A locked panel is shown first because the request's progress and result appear on it;
        // statuses is cleared so only this request's steps are kept.
        model->setOverlay(LockOverlayState{target(), LockOverlayState::Status::locked()});
        statuses.clear();
        ::testing::internal::CaptureStderr();
        model->requestUnlock(target());
        // The road ends when the panel closes, as on approval, or shows a failure; stderr is
        // collected before the assertion so the capture is ended even when waiting times out.
        const bool ended = runLoopUntil(
            [&] { return !model->overlay() || model->overlay()->status.kind == Kind::failed; });
        errors = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ended);
    }

    // The one line on standard error that reports how the first target's request ended;
    // empty (and a failure) when there is not exactly one.
    std::string endLine() const {
        const std::string head = "quorvel.model: unlock request ";
        std::vector<std::string> found;
        std::istringstream lines(errors);
        // A line counts only if it starts with the prefix and has " for <id> " with spaces on both
        // sides, so an id that begins another id does not match.
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with(head) &&
                line.find(" for " + target().id + " ") != std::string::npos)
                found.push_back(line);
        }
        EXPECT_EQ(found.size(), 1u) << "standard error:\n" << errors;
        return found.size() == 1 ? found[0] : std::string();
    }

    std::string errors;

    // Parses the request the fake daemon recorded.
    BLELocalBridgeRequest recordedRequest() const {
        return bleLocalBridgeRequestFromJson(
            json::parse(testkit::readFile(home.root() / "request.json")), "");
    }
};

// Without the encryption key the request fails before filing, so no mailbox file is created, and
// the log line reads "(not made)" where a request id would stand.
TEST_F(UnlockTest, ConfigurationWithoutTheEncryptionKeyFailsAtOnceAndTouchesNoMailbox) {
    pair(0, false);
    startModel();
    requestAndWait();
    EXPECT_EQ(model->overlay()->status,
              LockOverlayState::Status::failed("iPhoneとのBluetoothペアリングが必要です"));
    EXPECT_FALSE(files::exists(BLELocalBridgeStore::stateURL()));
    ASSERT_EQ(model->recentUnlocks().size(), 1u);
    EXPECT_EQ(model->recentUnlocks()[0].status, "失敗");
    EXPECT_EQ(endLine(), "quorvel.model: unlock request (not made) for " + target().id +
                             " failed: taking the link configuration (" +
                             MacLinkConfigurationStore::filePath().string() +
                             "): iPhoneとのBluetoothペアリングが必要です");
}

// No daemon runs: the request stays pending in the mailbox, no window opens, and the log names the
// waiting step and the mailbox path.
TEST_F(UnlockTest, NoPickUpWithinFiveSecondsMeansTheBridgeIsNotRunning) {
    pair();
    startModel();
    requestAndWait();
    EXPECT_EQ(model->overlay()->status, LockOverlayState::Status::failed(bridgeNotRunningText));
    EXPECT_EQ(BLELocalBridgeStore::loadPendingRequests().size(), 1u);
    EXPECT_FALSE(model->allowUntil(target().id));
    const std::string mailbox = BLELocalBridgeStore::stateURL().string();
    EXPECT_TRUE(
        endLine().ends_with(" failed: waiting for the bridge daemon's answer in the mailbox (" +
                            mailbox + "): " + bridgeNotRunningText))
        << errors;
}

TEST_F(UnlockTest, ApprovalOpensTheWindowSchedulesTheWarningAndClearsThePanel) {
    pair();
    startModel();
    // The daemon confirms delivery, then approves after 300 ms with an allow window of 1200 s.
    startFakeDaemon({"--answer", "approve", "--receipt", "--answer-delay-ms", "300",
                     "--allow-seconds", "1200"});
    const Date requestedAt = systemClock().now();
    requestAndWait();
    EXPECT_FALSE(model->overlay());
    // The panel goes through requesting and delivery confirmation, shows waiting exactly once and
    // last, then closes; the close adds nothing because statuses only records a present panel.
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ(statuses[0].kind, Kind::requesting);
    EXPECT_EQ(statuses[1].kind, Kind::confirmingIPhoneDelivery);
    EXPECT_EQ(std::count_if(statuses.begin(), statuses.end(),
                            [](const auto& s) { return s.kind == Kind::waitingForIPhone; }),
              1);
    EXPECT_EQ(statuses.back().kind, Kind::waitingForIPhone);

    const auto until = model->allowUntil(target().id);
    ASSERT_TRUE(until);
    // The window ends about 1200 s after the request; 30 s of slack covers the test's own run
    // time.
    EXPECT_NEAR(until->secondsSince(requestedAt), 1200, 30);
    EXPECT_EQ(AllowWindowStateStore::load(systemClock().now()).count(target().id), 1u);
    // The request's own row says how it ended; none goes on saying it waits.
    ASSERT_EQ(model->recentUnlocks().size(), 1u);
    EXPECT_EQ(model->recentUnlocks()[0].status, "解除済み");
    // The warning is scheduled after the answer, so the test runs the event loop until it appears.
    ASSERT_TRUE(runLoopUntil([&] { return !userNotifications->scheduled.empty(); }));
    EXPECT_EQ(userNotifications->scheduled[0].body,
              target().displayName + " は 60秒後に再ロックされます。");

    // What went to the iPhone: sealed for its key, describing the target with the built-in policy.
    const auto request = recordedRequest();
    // With a poll timeout of 0, the request lasts 3600 s, expires about 3600 s after it was made,
    // and must be delivered within about 30 s.
    EXPECT_EQ(request.timeoutSeconds, 3600);
    EXPECT_EQ(request.requestId.rfind("req_", 0), 0u);
    EXPECT_NEAR(request.message.expiresAt->secondsSince(requestedAt), 3600, 30);
    EXPECT_NEAR(request.message.deliveryDeadline->secondsSince(requestedAt), 30, 30);
    EXPECT_EQ(request.message.macDeviceId, std::string("dev_mac"));
    // The context opens only with the phone's private encryption key and the request id.
    const auto context = UnlockContextCrypto::decrypt(
        *request.message.encryptedContext, iPhone.encryptionPrivateKey, request.requestId);
    EXPECT_EQ(context.requestId, request.requestId);
    EXPECT_EQ(context.targetLocalId, target().id);
    // The first default target is a web domain, so it is described with the built-in default-free
    // policy.
    EXPECT_EQ(context.targetType, TargetType::webDomain);
    EXPECT_EQ(context.targetDisplayName, target().displayName);
    EXPECT_EQ(context.policySnapshot.durationOptions,
              DefaultLockPolicy::defaultFree().durationOptions);
    EXPECT_FALSE(context.policySnapshot.customDurationSelectionEnabled);
    EXPECT_EQ(context.policySnapshot.breakDurationSeconds, 0);
    // No remote opens were recorded, so the request carries no batch.
    EXPECT_FALSE(context.remoteOpenBatches);
}

TEST_F(UnlockTest, LongerPollTimeoutsLengthenTheRequest) {
    pair(7200);
    startModel();
    // An error answer ends the request quickly; only the recorded timeout matters here.
    startFakeDaemon({"--answer", "error:bluetooth_unavailable"});
    requestAndWait();
    EXPECT_EQ(recordedRequest().timeoutSeconds, 7200);
}

// Each answer's text on the panel, and the word its row of the unlock history ends with.
TEST_F(UnlockTest, EveryRefusedAnswerGivesItsTextAndOpensNothing) {
    // One fake-daemon answer, the panel text it must produce, and the status its history row must
    // end with.
    struct Case {
        QStringList answer;
        std::string text;
        std::string row;
    };
    // Linked-unlock errors share this prefix and end with the error's case name and a closing
    // parenthesis.
    const std::string linkedText = "操作を完了できませんでした。(MacLinkedUnlockError.";
    // wrong-id and empty give the same text; only cancel gets its own history status; both
    // spellings of unconfirmed delivery give one text; an approval for linked revision 5 is stale
    // against the stored 9.
    const std::vector<Case> cases = {
        {{"--answer", "wrong-id"}, "iPhoneからの承認データが不足しています", "失敗"},
        {{"--answer", "bad-signature"}, "iPhoneからの承認を確認できませんでした", "失敗"},
        {{"--answer", "empty"}, "iPhoneからの承認データが不足しています", "失敗"},
        {{"--answer", "cancel"}, "iPhoneで解除申請を破棄しました", "取り消し"},
        {{"--answer", "error:iphone_bluetooth_timeout"},
         "Bluetooth通信に失敗しました: iphone_bluetooth_timeout（時間内にiPhoneから承認が届きませ"
         "んでした）",
         "失敗"},
        {{"--answer", "error:iphone_delivery_unconfirmed"},
         "iPhoneに解除申請が届いたことを確認できませんでした。iPhoneのPellorimを開いて、もう一度送"
         "ってください",
         "失敗"},
        {{"--answer", "error:deliveryUnconfirmed"},
         "iPhoneに解除申請が届いたことを確認できませんでした。iPhoneのPellorimを開いて、もう一度送"
         "ってください",
         "失敗"},
        {{"--answer", "revision-only"}, linkedText + "incompleteState)", "失敗"},
        {{"--answer", "approve", "--linked-target", "linked-1", "--linked-revision", "5"},
         linkedText + "staleRevision)",
         "失敗"},
    };
    // Each case gets its own home with revision 9 stored for linked-1, a fresh pairing, model and
    // daemon, so no case sees another's mailbox, windows or history.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.join(' ').toStdString());
        testkit::TempXdgHome caseHome;
        std::filesystem::create_directories(caseHome.stateFolder());
        testkit::writeFile(caseHome.stateFolder() / "linked-unlock-revisions.json",
                           R"({"linked-1":9})");
        pair();
        statuses.clear();
        startModel();
        startFakeDaemon(c.answer);
        requestAndWait();
        ASSERT_TRUE(model->overlay());
        EXPECT_EQ(model->overlay()->status, LockOverlayState::Status::failed(c.text));
        EXPECT_TRUE(endLine().ends_with(": " + c.text)) << errors;
        EXPECT_FALSE(model->allowUntil(target().id));
        EXPECT_TRUE(AllowWindowStateStore::load(systemClock().now()).empty());
        // No refused answer changes the stored linked revision, including the stale approval.
        EXPECT_EQ(LinkedUnlockRevisionStateStore::load(LinkedUnlockRevisionStateStore::filePath()),
                  (LinkedUnlockRevisionMap{{"linked-1", 9}}));
        ASSERT_EQ(model->recentUnlocks().size(), 1u);
        EXPECT_EQ(model->recentUnlocks()[0].status, c.row);
        EXPECT_TRUE(userNotifications->scheduled.empty());
        // Waits for this case's daemon before dropping the model; the next case starts its own
        // daemon.
        fakeDaemon->waitForFinished(30000);
        model.reset();
    }
}

// The status file is written after the model starts, so the reason in the panel text comes from
// the file as it reads at failure time, not from anything the model loaded earlier.
TEST_F(UnlockTest, BluetoothUnavailableSaysWhyAsTheStatusFileSaysItNow) {
    pair();
    startModel();
    // The daemon's status as it stands when the request fails, before the model has heard of it.
    testkit::writeFile(
        BLELocalConnectionStore::filePath(),
        json::write(toJson(BLELocalConnectionSnapshot{
                        BluetoothLinkState::off, "MacのBluetoothがオフです", systemClock().now()}),
                    json::Style::compact));
    startFakeDaemon({"--answer", "error:bluetooth_unavailable"});
    requestAndWait();
    ASSERT_TRUE(model->overlay());
    EXPECT_EQ(
        model->overlay()->status,
        LockOverlayState::Status::failed(
            "Bluetooth通信に失敗しました: bluetooth_unavailable（MacのBluetoothがオフです）"));
}

// A remote open recorded before start rides in the first request; after that request fails, the
// second carries the same batch, and its cancel answer acknowledges the batch so nothing is left
// frozen.
TEST_F(UnlockTest, FrozenRemoteOpensRideAgainAfterAFailureAndAreAcknowledgedOnceAnswered) {
    pair();
    RemoteOpenEventStore remoteOpens(RemoteOpenEventStore::defaultFilePath());
    ASSERT_TRUE(remoteOpens.recordImpression("profile-1", "web-x", systemClock().now()));
    startModel();
    startFakeDaemon({"--answer", "error:bluetooth_unavailable"});
    requestAndWait();
    // Waiting for the daemon to exit makes sure request.json is written before it is read.
    fakeDaemon->waitForFinished(30000);
    const auto first =
        UnlockContextCrypto::decrypt(*recordedRequest().message.encryptedContext,
                                     iPhone.encryptionPrivateKey, recordedRequest().requestId);
    ASSERT_TRUE(first.remoteOpenBatches);
    ASSERT_EQ(first.remoteOpenBatches->size(), 1u);

    startFakeDaemon({"--answer", "cancel"});
    requestAndWait();
    fakeDaemon->waitForFinished(30000);
    const auto second =
        UnlockContextCrypto::decrypt(*recordedRequest().message.encryptedContext,
                                     iPhone.encryptionPrivateKey, recordedRequest().requestId);
    ASSERT_TRUE(second.remoteOpenBatches);
    EXPECT_EQ((*second.remoteOpenBatches)[0].id, (*first.remoteOpenBatches)[0].id);
    EXPECT_TRUE(remoteOpens.snapshotForUnlock(systemClock().now()).empty());
}

// The daemon takes only the second request and answers it after 7000 ms, so the first request
// fails for lack of pick-up before the second is answered.
TEST_F(UnlockTest, FailureOfOneRequestKeepsTheBookkeepingOfAnotherForTheSameTarget) {
    pair();
    RemoteOpenEventStore remoteOpens(RemoteOpenEventStore::defaultFilePath());
    ASSERT_TRUE(remoteOpens.recordImpression("profile-1", "web-x", systemClock().now()));
    startModel();
    // The first request finds no daemon; the second is served, and answered only after the
    // first has failed. The daemon runs before either is filed (it serves only the second), so
    // the time it takes to start never counts against the second's pick-up.
    startFakeDaemon({"--answer", "approve", "--request-index", "1", "--answer-delay-ms", "7000"});
    model->setOverlay(LockOverlayState{target(), LockOverlayState::Status::locked()});
    model->requestUnlock(target());
    // Each request is filed before the next is made, so the history rows come in a known order.
    ASSERT_TRUE(
        runLoopUntil([&] { return BLELocalBridgeStore::loadPendingRequests().size() == 1; }));
    model->requestUnlock(target());
    ASSERT_TRUE(
        runLoopUntil([&] { return BLELocalBridgeStore::loadPendingRequests().size() == 2; }));
    ASSERT_TRUE(runLoopUntil([&] { return model->allowUntil(target().id).has_value(); }));
    // The answered request acknowledged the batch it carried: nothing is left frozen.
    EXPECT_TRUE(remoteOpens.snapshotForUnlock(systemClock().now()).empty());
    // Newest first: the second request's row, the first's. Each request marked its own row, not
    // the other one of the same target.
    std::vector<std::string> rows;
    for (const RecentUnlock& row : model->recentUnlocks())
        rows.push_back(row.status);
    EXPECT_EQ(rows, (std::vector<std::string>{"解除済み", "失敗"}));
}

// Three web targets share linked-1 and site-d is unlinked; one approval for linked-1 at revision 3
// opens windows for the three linked targets only, stores revision 3, raises authorizationRevision
// once, and schedules one warning, for site-a.
TEST_F(UnlockTest, LinkedApprovalOpensEveryLinkedWebTargetAndWarnsForTheApprovedOne) {
    pair();
    SyncedTargetList list;
    list.version = 1;
    for (const char* id : {"site-a", "site-b", "site-c"})
        list.webTargets.push_back({id, std::string(id) + ".example", id, true,
                                   std::string("linked-1"), DefaultLockPolicy::defaultFree()});
    list.webTargets.push_back(
        {"site-d", "d.example", "D", true, std::nullopt, DefaultLockPolicy::defaultFree()});
    SyncedTargetStateStore::save(list);
    startModel();
    startFakeDaemon(
        {"--answer", "approve", "--linked-target", "linked-1", "--linked-revision", "3"});
    const auto revision = model->authorizationRevision();
    requestAndWait();
    EXPECT_FALSE(model->overlay());
    const auto windows = model->activeAllowWindows();
    EXPECT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows.count("site-a") + windows.count("site-b") + windows.count("site-c"), 3u);
    EXPECT_EQ(model->authorizationRevision(), revision + 1);
    EXPECT_EQ(LinkedUnlockRevisionStateStore::load(LinkedUnlockRevisionStateStore::filePath())
                  .at("linked-1"),
              3);
    ASSERT_TRUE(runLoopUntil([&] { return !userNotifications->scheduled.empty(); }));
    EXPECT_EQ(userNotifications->scheduled.size(), 1u);
    EXPECT_EQ(userNotifications->scheduled[0].identifier, "quorvel.mac.unlock-warning.site-a");
}

// The panel is given to another target while delivery is being confirmed; the approval still opens
// the first target's window, but the other target's locked panel stays as it was.
TEST_F(UnlockTest, ResultOfARequestWhosePanelWasTakenIsNotShownButTheWindowOpens) {
    pair();
    startModel();
    startFakeDaemon({"--answer", "approve", "--answer-delay-ms", "500"});
    model->setOverlay(LockOverlayState{target(), LockOverlayState::Status::locked()});
    model->requestUnlock(target());
    const MacLockTarget other = model->targets()[1];
    ASSERT_TRUE(runLoopUntil(
        [&] { return model->overlay()->status.kind == Kind::confirmingIPhoneDelivery; }));
    model->setOverlay(LockOverlayState{other, LockOverlayState::Status::locked()});
    ASSERT_TRUE(runLoopUntil([&] { return model->allowUntil(target().id).has_value(); }));
    EXPECT_EQ(model->overlay(), (LockOverlayState{other, LockOverlayState::Status::locked()}));
}

// A mailbox that does not decode fails every request until the user deletes it: the panel names
// the file in Japanese, and standard error names the step, the file, the decoder's text and what
// the panel showed.
class UnlockFailureRobustness : public UnlockTest {};

// {"requests":7} does not decode as a mailbox; captureErrorText gets the store's own error text,
// which the log line must quote.
TEST_F(UnlockFailureRobustness, AMailboxThatDoesNotDecodeIsNamedWithItsError) {
    pair();
    startModel();
    const std::string undecodable = R"({"requests":7})";
    files::createDirectories(BLELocalBridgeStore::stateURL().parent_path());
    testkit::writeFile(BLELocalBridgeStore::stateURL(), undecodable);
    const auto error =
        testkit::captureErrorText([] { return BLELocalBridgeStore::loadPendingRequests(); });
    ASSERT_TRUE(error) << "the mailbox decoded";
    requestAndWait();
    ASSERT_TRUE(model->overlay());
    const std::string shown =
        "解除できませんでした: 「" + BLELocalBridgeStore::stateURL().string() +
        "」の内容を読み取れませんでした。ファイルが壊れている可能性があります。";
    EXPECT_EQ(model->overlay()->status, LockOverlayState::Status::failed(shown));
    // The log ends with the panel text after its first ": ", i.e. only the sentence naming the
    // file, without the fixed heading in front of it.
    EXPECT_TRUE(endLine().ends_with(" failed: filing the request in the mailbox (" +
                                    BLELocalBridgeStore::stateURL().string() + "): " + *error +
                                    "; shown: " + shown.substr(shown.find(": ") + 2)))
        << errors;
    // The failed request leaves the broken mailbox byte for byte as it was.
    EXPECT_EQ(testkit::readFile(BLELocalBridgeStore::stateURL()), undecodable);
}

}  // namespace
}  // namespace quorvel::modeltest
