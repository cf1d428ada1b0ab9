/*
 * Checks how the model turns files and services into what it shows: the Bluetooth link, the
 * browser profiles, the native host manifest, setup steps, accessibility and the login item. It
 * also checks which changes emit a signal. Each test changes a file and calls the matching refresh
 * method directly, so results are checked right after the call instead of on the run loop.
 */
#include "QuorvelPlatform/loginitem/xdg_autostart_entry.hpp"
#include "QuorvelShared/bridge/ble_local_connection_store.hpp"
#include "QuorvelShared/bridge/chrome_profile_connection_store.hpp"
#include "QuorvelShared/support/files.hpp"
#include "QuorvelShared/support/json_writer.hpp"
#include "model_fixture.hpp"
#include "testkit/fakes.hpp"

namespace quorvel::modeltest {
namespace {

using testkit::writeFile;

// The shown text is the detail when there is one, otherwise the status word. An undecodable file
// gives no link and a detail naming the file. A missing file gives the default status.
TEST_F(ModelTest, BluetoothStatusShowsTheDetailOrTheWordAndSignalsOnlyOnChange) {
    auto model = makeModel();
    int changes = 0;
    QObject::connect(model.get(), &MacAppModel::bluetoothStatusChanged, [&] { ++changes; });
    struct Case {
        const char* name;
        std::optional<std::string> fileContents;
        std::string text;
        BluetoothStatus status;
    };
    const std::string undecodable =
        "「" + BLELocalConnectionStore::filePath().string() +
        "」の内容を読み取れませんでした。ファイルが壊れている可能性があります。";
    const std::vector<Case> cases = {
        {"word only",
         R"({"status":"connected","updatedAt":700000000})",
         "connected",
         {BluetoothLinkState::connected, std::nullopt}},
        {"with detail",
         R"({"status":"advertising","detail":"iPhoneを待っています","updatedAt":700000000})",
         "iPhoneを待っています",
         {BluetoothLinkState::advertising, "iPhoneを待っています"}},
        {"another writer's word",
         R"({"status":"poweredOff","updatedAt":700000000})",
         "poweredOff",
         {BluetoothLinkStatus::fromWord("poweredOff"), std::nullopt}},
        // Unknown, and the line says why: the daemon may not write it again for a long time.
        {"undecodable", R"({"status":5})", undecodable, {std::nullopt, undecodable}},
        {"no file", std::nullopt, "準備中", {}},
    };
    for (const auto& c : cases) {
        if (c.fileContents)
            writeFile(BLELocalConnectionStore::filePath(), *c.fileContents);
        else
            std::filesystem::remove(BLELocalConnectionStore::filePath());
        model->refreshBluetoothStatus();
        EXPECT_EQ(model->bluetoothStatus(), c.status) << c.name;
        EXPECT_EQ(bluetoothStatusText(model->bluetoothStatus()), c.text) << c.name;
    }
    // A refresh that finds the same file as the last case must not signal again.
    const int before = changes;
    model->refreshBluetoothStatus();
    EXPECT_EQ(changes, before);
}

// The fixed clock makes ages exact: a profile seen 10 seconds ago still counts as connected, one
// seen 11 seconds ago does not, and one seen in the future does. A single connected profile is
// enough for the summary and for chromeConnected.
TEST_F(ModelTest, ProfilesCountAsConnectedForTenSecondsAfterTheyWereSeen) {
    const Date now = Date{800000000};
    auto clock = std::make_shared<testkit::FixedClock>(now);
    auto deps = dependencies();
    deps.clock = clock;
    MacAppModel model(deps);
    Json list = Json::array();
    auto entry = [](const char* id, Date seen) {
        Json value = Json::object();
        value["profileId"] = id;
        value["displayName"] = std::string("Profile ") + id;
        value["lastSeenAt"] = formatIsoDate(seen);
        return value;
    };
    list.push_back(entry("future", now.addingSeconds(30)));
    list.push_back(entry("exactly-ten", now.addingSeconds(-10)));
    list.push_back(entry("eleven", now.addingSeconds(-11)));
    writeFile(ChromeProfileConnectionStore::filePath(),
              json::write(list, json::Style::prettySorted));
    model.refreshChromeProfiles();
    ASSERT_EQ(model.chromeProfiles().size(), 3u);
    std::map<std::string, bool> connected;
    for (const auto& profile : model.chromeProfiles())
        connected[profile.id] = profile.connected;
    EXPECT_TRUE(connected["future"]);
    EXPECT_TRUE(connected["exactly-ten"]);
    EXPECT_FALSE(connected["eleven"]);
    EXPECT_EQ(model.chromeConnectionSummary(), "Chrome拡張とMacアプリは接続済み");
    EXPECT_EQ(model.chromeConnectionDetail(), "Chromeから解除申請を受け取れる状態です。");
    EXPECT_TRUE(model.setupStatus().chromeConnected);

    // Content that is not JSON empties the profile list, and the summary changes to not connected.
    writeFile(ChromeProfileConnectionStore::filePath(), "not json");
    model.refreshChromeProfiles();
    EXPECT_TRUE(model.chromeProfiles().empty());
    EXPECT_EQ(model.chromeConnectionSummary(), "Chrome拡張とMacアプリは未接続");
}

// Removing the manifest and refreshing marks the host as not installed and changes the detail to a
// restart hint.
TEST_F(ModelTest, BrowserDetailFollowsTheManifestFile) {
    auto model = makeModel();
    EXPECT_EQ(model->chromeConnectionDetail(), "Chromeを開き、Pellorim拡張を一度開いてください。");
    int connectionSignals = 0;
    QObject::connect(model.get(), &MacAppModel::connectionChanged, [&] { ++connectionSignals; });
    std::filesystem::remove(model->connection().nativeHostManifestPath);
    model->refreshNativeHostStatus();
    EXPECT_FALSE(model->connection().nativeHostInstalled);
    EXPECT_EQ(model->chromeConnectionDetail(),
              "Chrome連携の準備が完了していません。Macアプリを再起動してください。");
    // A field changed in place signals even when it holds the same value.
    model->refreshNativeHostStatus();
    // Two refreshes give two signals, even though the second one finds nothing new.
    EXPECT_EQ(connectionSignals, 2);
}

// The first three fields are the required steps. The fourth does not count, since {true, true,
// true, false} leaves 0.
TEST_F(ModelTest, SetupStatusCountsTheOpenRequiredSteps) {
    const std::vector<std::pair<MacSetupStatus, int>> cases = {
        {{false, false, false, false}, 3},
        {{true, false, true, true}, 1},
        {{true, true, true, false}, 0},
        {{false, true, true, true}, 1},
    };
    for (const auto& [status, remaining] : cases)
        EXPECT_EQ(status.remainingRequiredSteps(), remaining);

    accessibility->trusted = true;
    auto model = makeModel();
    int setupSignals = 0;
    QObject::connect(model.get(), &MacAppModel::setupStatusChanged, [&] { ++setupSignals; });
    // With trusted accessibility only the first field is set. Finishing the app selection step
    // closes one of the two steps left and signals once.
    EXPECT_EQ(model->setupStatus(), (MacSetupStatus{true, false, false, false}));
    model->finishAppSelectionStep();
    EXPECT_EQ(model->setupStatus().remainingRequiredSteps(), 1);
    EXPECT_EQ(setupSignals, 1);
    // A second call changes nothing and emits no signal, and the flag is kept in defaults.
    model->finishAppSelectionStep();
    EXPECT_EQ(setupSignals, 1);
    EXPECT_EQ(defaults->boolean("mac.setup.app-selection-step-finished"), true);
}

// The check made at construction passed false and this call passes true, so prompts records
// {false, true}.
TEST_F(ModelTest, AccessibilityCheckPassesThePromptAndStoresTheAnswer) {
    auto model = makeModel();
    EXPECT_FALSE(model->accessibilityPermissionGranted());
    accessibility->trusted = true;
    EXPECT_TRUE(model->refreshAccessibilityPermission(true));
    EXPECT_TRUE(model->accessibilityPermissionGranted());
    EXPECT_EQ(accessibility->prompts, (std::vector<bool>{false, true}));
    model->openAccessibilitySettings();
    EXPECT_EQ(accessibility->settingsOpened, 1);
}

// Enabling writes a desktop entry under autostart whose Exec line quotes the program path.
// Disabling removes the entry, and disabling again when it is already gone gives no error.
TEST_F(ModelTest, LoginItemIsTheAutostartEntry) {
    auto model = makeModel();
    const auto entry = home.configHome() / "autostart/app.quorvel.mac.desktop";
    EXPECT_FALSE(model->loginItemEnabled());
    model->setLoginItemEnabled(true);
    EXPECT_TRUE(model->loginItemEnabled());
    EXPECT_EQ(model->loginItemStatusText(), "enabled");
    EXPECT_FALSE(model->loginItemError());
    const std::string text = testkit::readFile(entry);
    EXPECT_NE(text.find("Exec=\"/opt/pellorim/bin/QuorvelMac\"\n"), std::string::npos) << text;
    model->setLoginItemEnabled(false);
    EXPECT_FALSE(model->loginItemEnabled());
    EXPECT_EQ(model->loginItemStatusText(), "not registered");
    EXPECT_FALSE(files::exists(entry));
    model->setLoginItemEnabled(false);
    EXPECT_FALSE(model->loginItemError());
}

// A file where the autostart folder belongs makes enabling fail, with an error naming the folder
// twice. Once the file is removed, the next change succeeds and clears the error.
TEST_F(ModelTest, FailedLoginItemChangeIsShownUntilAChangeSucceeds) {
    auto model = makeModel();
    writeFile(home.configHome() / "autostart", "a file where the folder belongs");
    model->setLoginItemEnabled(true);
    const std::string folder = (home.configHome() / "autostart").string();
    EXPECT_EQ(model->loginItemError(),
              "ログイン時に起動する設定を変更できませんでした。フォルダー「" + folder +
                  "」を作成できませんでした。「" + folder +
                  "」はフォルダーではなくファイルです。別の場所へ移してください。");
    EXPECT_FALSE(model->loginItemEnabled());
    std::filesystem::remove(home.configHome() / "autostart");
    model->setLoginItemEnabled(true);
    EXPECT_FALSE(model->loginItemError());
    EXPECT_TRUE(model->loginItemEnabled());
}

// execValue wraps the path in double quotes. Inside them a space is left as it is, while $ and "
// each come out preceded by two backslashes.
TEST(XdgAutostart, ExecValuesQuoteReservedCharacters) {
    EXPECT_EQ(XdgAutostart::execValue("/opt/a b/QuorvelMac"), "\"/opt/a b/QuorvelMac\"");
    EXPECT_EQ(XdgAutostart::execValue("/opt/$x\"y"), "\"/opt/\\\\$x\\\\\"y\"");
}

}  // namespace
}  // namespace quorvel::modeltest
