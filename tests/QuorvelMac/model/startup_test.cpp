/*
 * Checks what the model does while it is being built and when notifications arrive later. At start
 * it keeps the default targets, writes the browser manifests, moves broken target files aside,
 * sets the app selection flag, re-arms allow windows and reports daemon start failures. Afterwards
 * it must react to configuration, synced target and connection notifications, and do nothing once
 * the model is gone. The fixture's daemon, accessibility and defaults objects record what the
 * model asks of them. Notifications travel over D-Bus, so tests wait with runLoopUntil before
 * checking.
 */
#include <QProcess>

#include "QuorvelPlatform/notifications/dbus_notification_poster.hpp"
#include "QuorvelPlatform/notifications/distributed_notification_observer.hpp"
#include "QuorvelShared/bridge/ble_local_pairing_session_store.hpp"
#include "QuorvelShared/bridge/mac_link_configuration_store.hpp"
#include "QuorvelShared/support/files.hpp"
#include "QuorvelShared/support/json_reader.hpp"
#include "QuorvelShared/support/uuid.hpp"
#include "QuorvelShared/unlockstate/allow_window_state_store.hpp"
#include "QuorvelShared/unlockstate/synced_target_state_store.hpp"
#include "model_fixture.hpp"
#include "testkit/fakes.hpp"

namespace quorvel::modeltest {
namespace {

using testkit::readFile;
using testkit::writeFile;

// Backend, Mac id and both iOS keys are all set, so restorePairedDevice treats this as a usable
// link shown as "ios-1".
MacLinkConfiguration usableConfiguration() {
    MacLinkConfiguration configuration;
    configuration.backendBaseURL = "https://backend.example";
    configuration.macDeviceId = "dev_mac";
    configuration.iosDeviceId = "ios-1";
    configuration.iosSigningPublicKeyBase64 = "c2lnbg==";
    configuration.iosEncryptionPublicKeyBase64 = "ZW5j";
    return configuration;
}

// On a first start the defaults are written to disk as well as kept in memory. The daemon is
// started once, and the manifest lands under the config home's google-chrome folder.
TEST_F(ModelTest, FirstStartInAnEmptyFolderKeepsTheBuiltInTargetsInMemoryAndOnDisk) {
    auto model = makeModel();
    EXPECT_EQ(model->targets(), defaultTargets());
    EXPECT_EQ(MacTargetStore::load(), defaultTargets());
    EXPECT_EQ(daemon->starts, 1);
    EXPECT_EQ(model->bluetoothStatus(), BluetoothStatus{});
    EXPECT_EQ(bluetoothStatusText(model->bluetoothStatus()), "準備中");
    EXPECT_FALSE(model->appSelectionStepFinished());
    // prompts records the prompt flag of each accessibility check. {false} means one check at
    // start, with no dialog requested.
    EXPECT_EQ(accessibility->prompts, std::vector<bool>{false});
    EXPECT_FALSE(model->nativeHostInstallError());
    EXPECT_TRUE(model->connection().nativeHostInstalled);
    EXPECT_EQ(model->connection().nativeHostManifestPath,
              (home.configHome() / "google-chrome/NativeMessagingHosts/app.quorvel.native.json")
                  .string());
    EXPECT_EQ(model->authorizationRevision(), 0);
    EXPECT_EQ(model->loginItemStatusText(), "not registered");
}

// Each manifest must parse with python3 -m json.tool and name the extension origin and the host
// path. It must also hold no escaped slash, because an escaped "\/" would not match the path
// searched for below.
TEST_F(ModelTest, BothManifestsAreWrittenAndReadByPythonsJsonTool) {
    auto model = makeModel();
    for (const char* browser : {"google-chrome", "chromium"}) {
        const auto file =
            home.configHome() / browser / "NativeMessagingHosts/app.quorvel.native.json";
        ASSERT_TRUE(files::exists(file)) << browser;
        QProcess tool;
        tool.start("python3", {"-m", "json.tool", QString::fromStdString(file.string())});
        // waitForFinished allows the tool up to 30000 ms; if it returns false, the test fails
        // instead of hanging.
        ASSERT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        const std::string text = readFile(file);
        EXPECT_NE(text.find("\"chrome-extension://hfopaiemkcjnbdlgpahfkeimonjcdbla/\""),
                  std::string::npos);
        EXPECT_NE(text.find("\"path\" : \"/opt/pellorim/bin/QuorvelNativeHost\""),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("\\/"), std::string::npos);
    }
}

// A file at the browser folder's path stops the manifest write. The error is shown and
// nativeHostInstalled stays false, but the targets still load.
TEST_F(ModelTest, ManifestFailureIsShownAndTheRestOfStartUpGoesOn) {
    // A plain file where the browser's folder should be.
    writeFile(home.configHome() / "google-chrome", "not a folder");
    auto model = makeModel();
    ASSERT_TRUE(model->nativeHostInstallError());
    const auto folder = home.configHome() / "google-chrome";
    // Making the folder stops at the first part that cannot be made.
    EXPECT_EQ(*model->nativeHostInstallError(),
              "フォルダー「" + folder.string() + "」を作成できませんでした。「" + folder.string() +
                  "」はフォルダーではなくファイルです。別の場所へ移してください。");
    EXPECT_FALSE(model->connection().nativeHostInstalled);
    EXPECT_EQ(model->targets(), defaultTargets());
}

// Whatever the file holds, the model ends with the defaults both in memory and on disk. An empty
// list is replaced without being moved aside. Content that is not JSON, lacks enabled or names an
// unknown kind is first copied unchanged into exactly one mac-targets.json.unreadable-* file.
TEST_F(ModelTest, UsableTargetFilesAreKeptAndUnusableOnesAreMovedAsideBeforeTheDefaults) {
    struct Case {
        const char* name;
        std::string contents;
        bool usable;
    };
    const std::vector<Case> cases = {
        {"empty list", "[]", true},
        {"not JSON", "{{{", false},
        {"missing enabled",
         R"([{"id":"a","kind":"macApp","displayName":"A","identifier":"a","inheritsDefaultPolicy":true}])",
         false},
        {"unknown kind",
         R"([{"id":"a","kind":"iosApp","displayName":"A","identifier":"a","enabled":true,"inheritsDefaultPolicy":true}])",
         false},
    };
    for (const auto& c : cases) {
        // Each case gets its own home, so files moved aside in one case are not counted in the
        // next.
        testkit::TempXdgHome caseHome;
        std::filesystem::create_directories(caseHome.stateFolder());
        writeFile(caseHome.stateFolder() / "mac-targets.json", c.contents);
        auto model = makeModel();
        EXPECT_EQ(model->targets(), defaultTargets()) << c.name;
        EXPECT_EQ(MacTargetStore::load(), defaultTargets()) << c.name;
        int kept = 0;
        // Only names with the unreadable- prefix are counted, which leaves out the rewritten
        // mac-targets.json.
        for (const auto& entry : std::filesystem::directory_iterator(caseHome.stateFolder())) {
            if (entry.path().filename().string().rfind("mac-targets.json.unreadable-", 0) != 0)
                continue;
            ++kept;
            EXPECT_EQ(readFile(entry.path()), c.contents) << c.name;
        }
        EXPECT_EQ(kept, c.usable ? 0 : 1) << c.name;
    }
}

// The step counts as finished when the flag is stored or when an application target exists. In the
// second case the model also stores the flag, which the defaults check below confirms.
TEST_F(ModelTest, AppSelectionStepFollowsTheStoredFlagOrAnApplicationTarget) {
    struct Case {
        const char* name;
        bool withApp;
        bool storedFlag;
        bool expected;
    };
    for (const auto& c : std::vector<Case>{{"web only", false, false, false},
                                           {"one application", true, false, true},
                                           {"stored flag", false, true, true}}) {
        testkit::TempXdgHome caseHome;
        std::vector<MacLockTarget> targets = defaultTargets();
        if (c.withApp)
            targets.push_back(appTarget("org.example.Game", "Game"));
        std::filesystem::create_directories(caseHome.stateFolder());
        MacTargetStore::save(targets);
        if (c.storedFlag)
            defaults->setBoolean("mac.setup.app-selection-step-finished", true);
        auto model = makeModel();
        EXPECT_EQ(model->appSelectionStepFinished(), c.expected) << c.name;
        EXPECT_EQ(defaults->boolean("mac.setup.app-selection-step-finished").value_or(false),
                  c.expected)
            << c.name;
    }
}

TEST_F(ModelTest, OpenAllowWindowsAreReArmedAndEndedOnesAreNot) {
    // The model's clock stands still, so however long its start takes on a loaded machine, the
    // open window is still open when it is re-armed; the re-armed end runs on the boot clock.
    auto clock = std::make_shared<testkit::FixedClock>(systemClock().now());
    const Date now = clock->now();
    // web-x ends 1.5 seconds after the fixed now and web-youtube ended 10 seconds before it, so
    // only web-x loads as active.
    AllowWindowStateStore::save(
        {{"web-x", now.addingSeconds(1.5)}, {"web-youtube", now.addingSeconds(-10)}},
        AllowWindowStateStore::filePath());
    auto deps = dependencies();
    deps.clock = clock;
    MacAppModel model(deps);
    EXPECT_EQ(model.activeAllowWindows().size(), 1u);
    EXPECT_TRUE(model.allowUntil("web-x"));
    EXPECT_FALSE(model.allowUntil("web-youtube"));
    // When the re-armed end fires, web-x is revoked and the revision becomes 1. After that the
    // saved file holds no window.
    ASSERT_TRUE(runLoopUntil([&] { return model.authorizationRevision() == 1; }));
    EXPECT_FALSE(model.allowUntil("web-x"));
    EXPECT_TRUE(AllowWindowStateStore::load(Date{}).empty());
}

TEST_F(ModelTest, DaemonStartFailureIsShownAsTheSelectionMessage) {
    // The failure is set before makeModel, so the start made while the model is built fails.
    daemon->failure = "QuorvelNativeHost がありません";
    auto model = makeModel();
    // The launcher's own words stay in the log; the window says what the user can do.
    EXPECT_EQ(
        model->applicationSelectionMessage(),
        std::string("Bluetooth連携を開始できませんでした: QuorvelNativeHostを起動できませんでした。"
                    "Pellorimを入れ直してください。"));
    EXPECT_EQ(model->targets(), defaultTargets());
}

// Opening Pellorim again starts the daemon again: a start that now succeeds takes the failure's
// text away, but not a message that has replaced it since.
TEST_F(ModelTest, AFailedDaemonStartIsShownUntilALaterStartSucceeds) {
    struct Case {
        const char* what;
        std::optional<std::string> messageSince;
    };
    const Case cases[] = {{"nothing said since", std::nullopt},
                          {"another message since", "1個のアプリを追加しました"}};
    // Resetting starts means the expected 2 counts just this case's start during construction plus
    // the explicit startBridgeDaemon.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        daemon->failure = "QuorvelNativeHost がありません";
        daemon->starts = 0;
        auto model = makeModel();
        ASSERT_TRUE(model->applicationSelectionMessage());
        // A message set here replaces the failure text; the later successful start must leave it
        // as it is.
        if (c.messageSince)
            model->setApplicationSelectionMessage(c.messageSince);
        daemon->failure.clear();
        model->startBridgeDaemon();
        EXPECT_EQ(daemon->starts, 2);
        EXPECT_EQ(model->applicationSelectionMessage(), c.messageSince);
    }
}

// After startPairing, saving a usable configuration and posting the change notification must clear
// every session field and take the paired name from the saved configuration.
TEST_F(ModelTest, ConfigurationChangedNotificationClearsThePendingOfferOfAUsableLink) {
    auto model = makeModel();
    model->startPairing();
    ASSERT_TRUE(model->pairing().sessionId);
    PairingState before = model->pairing();
    MacLinkConfigurationStore::save(usableConfiguration());
    DBusNotificationPoster::connect()->post(
        BLELocalPairingSessionStore::configurationChangedNotification);
    // The notification comes through the bus, so the test runs the loop until the paired name
    // appears.
    ASSERT_TRUE(runLoopUntil([&] { return model->pairing().pairedIPhoneName.has_value(); }));
    EXPECT_EQ(model->pairing().pairedIPhoneName, std::string("ios-1"));
    EXPECT_FALSE(model->pairing().sessionId);
    EXPECT_FALSE(model->pairing().code);
    EXPECT_FALSE(model->pairing().qrURL);
    EXPECT_FALSE(model->pairing().expiresAt);
    EXPECT_FALSE(model->pairing().status);
    EXPECT_TRUE(model->setupStatus().iPhonePaired);
    EXPECT_EQ(model->macLinkConfiguration(), usableConfiguration());
}

// A macDeviceId given as a number cannot be decoded. refreshPairingStatus then keeps the last good
// configuration and its paired name.
TEST_F(ModelTest, UndecodableConfigurationChangesNothing) {
    MacLinkConfigurationStore::save(usableConfiguration());
    auto model = makeModel();
    ASSERT_TRUE(model->pairing().pairedIPhoneName);
    writeFile(MacLinkConfigurationStore::filePath(), "{\"macDeviceId\": 5}");
    model->refreshPairingStatus();
    EXPECT_EQ(model->macLinkConfiguration(), usableConfiguration());
    EXPECT_EQ(model->pairing().pairedIPhoneName, std::string("ios-1"));
}

// The stored list, version 3 with one web target, must replace the defaults and become
// targetSyncVersion. targetsChanged fires once, and webTargetsManagedByIOS turning true shows the
// list was applied.
TEST_F(ModelTest, SyncedTargetsNotificationAppliesTheStoredList) {
    auto model = makeModel();
    SyncedTargetList list;
    list.version = 3;
    list.webTargets.push_back({"sync-news", "news.example", "News", true, std::nullopt,
                               DefaultLockPolicy::defaultFree()});
    SyncedTargetStateStore::save(list);
    int changes = 0;
    QObject::connect(model.get(), &MacAppModel::targetsChanged, [&] { ++changes; });
    DBusNotificationPoster::connect()->post(SyncedTargetStateStore::changedNotification);
    ASSERT_TRUE(runLoopUntil([&] { return model->webTargetsManagedByIOS(); }));
    ASSERT_EQ(model->targets().size(), 1u);
    EXPECT_EQ(model->targets()[0].id, "sync-news");
    EXPECT_EQ(model->targetSyncVersion(), 3);
    EXPECT_EQ(changes, 1);
}

// The status file is written directly; after the notification the model reads it, and its detail
// text becomes the status detail.
TEST_F(ModelTest, ConnectionChangedNotificationRefreshesTheBluetoothStatus) {
    auto model = makeModel();
    ASSERT_EQ(model->bluetoothStatus(), BluetoothStatus{});
    writeFile(stateFile("ble-connection-state.json"),
              R"({"status":"connected","detail":"iPhoneと接続しています","updatedAt":700000000})");
    DBusNotificationPoster::connect()->post("app.quorvel.bleBridge.connectionChanged");
    ASSERT_TRUE(runLoopUntil([&] { return model->bluetoothStatus().link.has_value(); }));
    EXPECT_EQ(model->bluetoothStatus(),
              (BluetoothStatus{BluetoothLinkState::connected, "iPhoneと接続しています"}));
}

// Both posts leave work for a later turn of the run loop. Resetting the model before that turn
// must turn the work into no-ops, so the test passes by not crashing.
TEST_F(ModelTest, ObserverWorkAfterTheModelIsGoneDoesNothing) {
    auto model = makeModel();
    auto bus = DBusNotificationPoster::connect();
    bool markerSeen = false;
    // A fresh UUID in the marker's name keeps any other observer from matching it.
    DistributedNotificationObserver marker("test." + newUuidText() + ".marker",
                                           [&] { markerSeen = true; });
    bus->post("app.quorvel.bleBridge.connectionChanged");
    bus->post(SyncedTargetStateStore::changedNotification);
    model.reset();
    // The marker arrives after both posts; what they left for a later turn runs after it.
    bus->post(marker.name());
    ASSERT_TRUE(runLoopUntil([&] { return markerSeen; }));
    // drainLoop runs whatever the posts left, so that work really does run after the reset.
    drainLoop();
    SUCCEED();
}

// With makeModel(true) no daemon starts, and no target file, manifest folder or flag is written.
// The model shows three fixed targets, an open window for marketing-video, a connected link and no
// open setup step. refreshAccessibilityPermission returns true without asking the fake.
TEST_F(ModelTest, DemonstrationModeStartsNothingAndWritesNothing) {
    auto model = makeModel(true);
    EXPECT_EQ(daemon->starts, 0);
    EXPECT_FALSE(files::exists(stateFile("mac-targets.json")));
    EXPECT_FALSE(files::exists(home.configHome() / "google-chrome"));
    EXPECT_FALSE(defaults->boolean("mac.setup.app-selection-step-finished"));
    ASSERT_EQ(model->targets().size(), 3u);
    EXPECT_EQ(model->targets()[1].displayName, "動画");
    EXPECT_EQ(model->setupStatus().remainingRequiredSteps(), 0);
    EXPECT_TRUE(model->allowUntil("marketing-video"));
    EXPECT_EQ(model->activeAllowWindows().count("marketing-video"), 1u);
    EXPECT_TRUE(model->refreshAccessibilityPermission(false));
    EXPECT_TRUE(accessibility->prompts.empty());
    EXPECT_EQ(model->bluetoothStatus(),
              (BluetoothStatus{BluetoothLinkState::connected, "接続済み"}));
}

}  // namespace
}  // namespace quorvel::modeltest
