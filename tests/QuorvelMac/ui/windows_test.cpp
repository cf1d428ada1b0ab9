/*
 * Tests for the main window, the tray menu, the settings window and the chrome and pairing panes,
 * all built on the shared testing::UiTest fixture. The fixture provides the model factory, a
 * controller, services, a clock the tests advance, a home folder and counters for opened URLs and
 * quits. Each test builds a model with makeUiModel(), where the true flag gives the paired model
 * with three applications and "動画" unlocked for 755 s. It then builds a view, drives it through
 * the model, the controller or the widgets' own actions, and checks texts, visibility and callback
 * counts. Where a check expects work done on a later turn of the event loop, settle() is called
 * first.
 */
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <filesystem>
#include <string>

#include "QuorvelMac/model/failure_texts.hpp"
#include "QuorvelMac/ui/kit/status_pill.hpp"
#include "QuorvelMac/ui/menu/tray_menu.hpp"
#include "QuorvelMac/ui/navigation/sidebar_selection.hpp"
#include "QuorvelMac/ui/overview/overview_pane.hpp"
#include "QuorvelMac/ui/panes/chrome_pane.hpp"
#include "QuorvelMac/ui/panes/pairing_pane.hpp"
#include "QuorvelMac/ui/qr/pairing_qr_panel.hpp"
#include "QuorvelMac/ui/relaxation/relaxation_views.hpp"
#include "QuorvelMac/ui/settings/settings_window.hpp"
#include "QuorvelMac/ui/user_interface.hpp"
#include "QuorvelMac/ui/window/main_window.hpp"
#include "testkit/odd_files.hpp"
#include "ui_fixture.hpp"

namespace quorvel::ui {
namespace {

using testing::appTarget;
using testing::settle;

// Adds nothing to the fixture; it only groups the window and menu tests under one name.
class WindowsTest : public testing::UiTest {};

// Flattens a menu's top-level actions into strings, with "-" for separators, so a whole layout
// compares as one vector and the item order is checked too. A submenu appears only as the text of
// the action that opens it; its own items need a separate call on the submenu.
std::vector<std::string> actionTexts(const QMenu& menu) {
    std::vector<std::string> texts;
    for (const QAction* action : menu.actions()) {
        texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    }
    return texts;
}

// Sidebar rows map to items by position: row 1 is targets and row 3 is pairing, so reordering the
// sidebar breaks these checks.
TEST_F(WindowsTest, MainWindowSelectionAndPanes) {
    auto model = makeUiModel();
    MainWindow window(*model, controller, services);
    EXPECT_EQ(window.selection().value(), SidebarItem::overview);
    EXPECT_EQ(window.shownPane(), window.pane(SidebarItem::overview));
    window.selection().set(std::nullopt);  // no selection still shows the overview
    EXPECT_EQ(window.shownPane(), window.pane(SidebarItem::overview));
    EXPECT_EQ(window.sidebar()->currentRow(), -1);
    // A row picked on the widget flows back into the shared selection, and the shown pane and the
    // window title follow it.
    window.sidebar()->setCurrentRow(3);
    EXPECT_EQ(window.selection().value(), SidebarItem::pairing);
    EXPECT_EQ(window.shownPane(), window.pane(SidebarItem::pairing));
    EXPECT_EQ(window.windowTitle(), "ペアリング");
    window.selection().set(SidebarItem::targets);
    EXPECT_EQ(window.sidebar()->currentRow(), 1);
}

// A fresh model warns on targets and pairing but not on overview or chrome.
TEST_F(WindowsTest, SidebarWarnings) {
    auto model = makeUiModel();
    MainWindow window(*model, controller, services);
    EXPECT_FALSE(window.sidebarShowsWarning(SidebarItem::overview));
    EXPECT_TRUE(window.sidebarShowsWarning(SidebarItem::targets));
    // A browser that never connected is no warning; only a failed manifest is.
    EXPECT_FALSE(window.sidebarShowsWarning(SidebarItem::chrome));
    EXPECT_TRUE(window.sidebarShowsWarning(SidebarItem::pairing));
    // Marking the fixture's accessibility check as trusted and refreshing clears the targets
    // warning, so that warning follows the accessibility permission.
    accessibility->trusted = true;
    model->refreshAccessibilityPermission(false);
    EXPECT_FALSE(window.sidebarShowsWarning(SidebarItem::targets));

    auto demo = makeUiModel(true);  // paired and "connected"
    MainWindow all(*demo, controller, services);
    EXPECT_FALSE(all.sidebarShowsWarning(SidebarItem::pairing));
}

// The banner follows the controller's editing session with no settle() between the change and the
// check.
TEST_F(WindowsTest, BannerFollowsTheSessionAndClosingEndsIt) {
    auto model = makeUiModel();
    MainWindow window(*model, controller, services);
    window.show();
    settle();
    EXPECT_TRUE(window.banner()->isHidden());
    controller.updateConfiguration({true, 16});
    controller.setEditingSessionActive(true);
    EXPECT_FALSE(window.banner()->isHidden());
    window.selection().set(SidebarItem::chrome);
    EXPECT_FALSE(window.banner()->isHidden());
    // Closing the window ends the controller's editing session, so the banner is already hidden
    // when the window is shown again.
    window.close();
    EXPECT_FALSE(controller.isEditingSessionActive());
    window.show();
    EXPECT_TRUE(window.banner()->isHidden());
}

// The sheet exists exactly while the controller holds a pending challenge.
TEST_F(WindowsTest, SheetFollowsThePendingChallenge) {
    auto model = makeUiModel();
    model->setTargets({appTarget("org.gnome.Calculator", "電卓")});
    controller.updateConfiguration({true, 16});
    MainWindow window(*model, controller, services);
    window.show();
    settle();
    EXPECT_EQ(window.sheet(), nullptr);
    int applied = 0;
    controller.setPendingChallenge(PendingMacSettingsRelaxationChallenge::make(
        "ロック対象", "電卓を外す", 16, [&applied] { ++applied; }));
    ASSERT_NE(window.sheet(), nullptr);
    EXPECT_TRUE(window.sheet()->isVisible());
    // Cancelling clears the controller's challenge without running the apply callback, which is
    // why applied stays at 0.
    window.sheet()->cancelButton()->click();
    // The check waits for settle(), so a sheet removed on a later turn of the loop also passes.
    settle();
    EXPECT_EQ(window.sheet(), nullptr);
    EXPECT_FALSE(controller.pendingChallenge().has_value());
    EXPECT_EQ(applied, 0);

    // Cleared elsewhere: the sheet goes too.
    controller.setPendingChallenge(PendingMacSettingsRelaxationChallenge::make(
        "ロック対象", "電卓を外す", 16, [&applied] { ++applied; }));
    ASSERT_NE(window.sheet(), nullptr);
    controller.setPendingChallenge(std::nullopt);
    settle();
    EXPECT_EQ(window.sheet(), nullptr);
}

// With incomplete setup a warning item leads the menu. Indices 0, 5 and 7 are the warning,
// settings and quit items in the layout above. The warning item opens the main window, and quit
// reaches the fixture's quits counter.
TEST_F(WindowsTest, MenuWhenSetupIsIncomplete) {
    auto model = makeUiModel();
    model->setTargets({appTarget("org.gnome.Calculator", "電卓")});
    int opened = 0, settingsOpened = 0;
    TrayMenu menu(
        *model, services, [&] { ++opened; }, [&] { ++settingsOpened; });
    EXPECT_EQ(actionTexts(menu),
              (std::vector<std::string>{"セットアップが完了していません", "-", "解除を申請", "-",
                                        "Pellorimを開く", "設定…", "-", "終了"}));
    menu.actions()[0]->trigger();
    EXPECT_EQ(opened, 1);
    menu.actions()[5]->trigger();
    EXPECT_EQ(settingsOpened, 1);
    menu.actions()[7]->trigger();
    EXPECT_EQ(quits, 1);
}

// With 755 s left, the unlocked line reads 12:35 (755 = 12 × 60 + 35), and only the other two apps
// count as locked. The unlocked app stays listed in the request submenu but disabled.
TEST_F(WindowsTest, MenuSummaryUnlockedLinesAndRequests) {
    auto model = makeUiModel(true);  // 3 applications, "動画" unlocked for 755 s
    TrayMenu menu(
        *model, services, [] {}, [] {});
    EXPECT_EQ(actionTexts(menu), (std::vector<std::string>{
                                     "2個のアプリをロック中", "動画 解除中・残り12:35", "-",
                                     "解除を申請", "-", "Pellorimを開く", "設定…", "-", "終了"}));
    EXPECT_EQ(
        actionTexts(*menu.requestMenu()),
        (std::vector<std::string>{"メールの解除を申請", "動画（解除中）", "チャットの解除を申請"}));
    EXPECT_FALSE(menu.requestMenu()->actions()[1]->isEnabled());
    // Requesting from the submenu records the request in the model's recent unlocks, newest first.
    menu.requestMenu()->actions()[0]->trigger();
    ASSERT_FALSE(model->recentUnlocks().empty());
    EXPECT_EQ(model->recentUnlocks().front().targetName, "メール");

    // The window ends: counted as locked again, and requestable.
    clock->advance(755);
    menu.redraw(clock->now());
    EXPECT_EQ(menu.actions()[0]->text(), "3個のアプリをロック中");
    EXPECT_EQ(menu.requestMenu()->actions()[1]->text(), "動画の解除を申請");
}

// Nothing in the model changes while an allow window runs down: the menu draws its times anew
// each time it opens, not only when the model signals.
TEST_F(WindowsTest, MenuShowsTheTimeLeftWhenItOpens) {
    auto model = makeUiModel(true);  // "動画" unlocked for 755 s
    TrayMenu menu(
        *model, services, [] {}, [] {});
    ASSERT_EQ(menu.actions()[1]->text(), "動画 解除中・残り12:35");

    // Opening the menu alone redraws the times: 755 − 60 = 695 s shows as 11:35.
    clock->advance(60);
    menu.popup(QPoint(0, 0));
    EXPECT_EQ(menu.actions()[1]->text(), "動画 解除中・残り11:35");
    menu.hide();

    // Opened again after the window ended: counted as locked, and requestable.
    clock->advance(695);
    menu.popup(QPoint(0, 0));
    EXPECT_EQ(actionTexts(menu),
              (std::vector<std::string>{"3個のアプリをロック中", "-", "解除を申請", "-",
                                        "Pellorimを開く", "設定…", "-", "終了"}));
    EXPECT_EQ(menu.requestMenu()->actions()[1]->text(), "動画の解除を申請");
    menu.hide();
}

// A redraw may come from the handler of one of the menu's own items (its work changes what the
// menu shows): the item lives until its handler is done, and the old items and request submenu
// are let go on the next turn of the loop rather than piling up.
TEST_F(WindowsTest, MenuRedrawLetsGoOfTheOldItemsOnTheNextTurn) {
    auto model = makeUiModel(true);
    std::function<void()> onOpen;
    TrayMenu menu(
        *model, services, [&] { onOpen(); }, [] {});
    // QPointer turns into null when its object is deleted, so the test can tell whether the action
    // and the old submenu were freed without touching freed memory.
    QPointer<QAction> open = menu.actions()[5];
    ASSERT_EQ(open->text(), "Pellorimを開く");
    QPointer<QMenu> oldRequests = menu.requestMenu();
    bool stillThere = false;
    // The handler redraws from inside the item's own trigger. stillThere records whether that item
    // was still alive at the end of its handler.
    onOpen = [&] {
        menu.redraw(clock->now());
        stillThere = !open.isNull();
    };
    open->trigger();
    EXPECT_TRUE(stillThere) << "the item was deleted inside its own handler";
    // After settle() the deferred deletions have run. The old item and old submenu are gone, and
    // only the new request submenu remains as a QMenu child.
    settle();
    EXPECT_TRUE(open.isNull());
    EXPECT_TRUE(oldRequests.isNull());
    EXPECT_EQ(menu.findChildren<QMenu*>().size(), 1u) << "old request submenus pile up";
    EXPECT_EQ(menu.actions()[5]->text(), "Pellorimを開く");
}

// Eleven targets: a web domain and a disabled app first, then nine apps. Neither of the first two
// is counted, so the count line says 9. The submenu keeps the first eight enabled apps in order
// and drops アプリ9.
TEST_F(WindowsTest, MenuListsAtMostEightAndSkipsWebAndDisabled) {
    auto model = makeUiModel(true);
    std::vector<MacLockTarget> targets;
    for (int i = 1; i <= 9; ++i) {
        targets.push_back(
            appTarget("org.example.App" + std::to_string(i), "アプリ" + std::to_string(i)));
    }
    MacLockTarget disabled = appTarget("org.example.Off", "無効アプリ");
    disabled.enabled = false;
    targets.insert(targets.begin(), disabled);
    MacLockTarget web;
    web.id = "web-example";
    web.kind = MacLockTarget::Kind::webDomain;
    web.displayName = "example.com";
    web.identifier = "example.com";
    targets.insert(targets.begin(), web);
    model->setTargets(targets);
    TrayMenu menu(
        *model, services, [] {}, [] {});
    EXPECT_EQ(menu.actions()[0]->text(), "9個のアプリをロック中");
    const auto items = actionTexts(*menu.requestMenu());
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items.front(), "アプリ1の解除を申請");
    EXPECT_EQ(items.back(), "アプリ8の解除を申請");
}

// With no targets the count line says there are none and the request item is left out. Both
// separators that framed it remain, giving two "-" in a row. requestMenu() is then null.
TEST_F(WindowsTest, MenuWithoutEnabledTargets) {
    auto model = makeUiModel(true);
    model->setTargets({});
    TrayMenu menu(
        *model, services, [] {}, [] {});
    EXPECT_EQ(actionTexts(menu),
              (std::vector<std::string>{"ロック中のアプリはありません", "-", "-", "Pellorimを開く",
                                        "設定…", "-", "終了"}));
    EXPECT_EQ(menu.requestMenu(), nullptr);
}

// The switch mirrors the autostart desktop file under the fixture's config home. A click writes
// the file, and each new showing rereads the disk instead of trusting the last click.
TEST_F(WindowsTest, SettingsSwitchMirrorsTheRealAutostartEntry) {
    auto model = makeUiModel();
    SettingsWindow settings(*model, services);
    settings.show();
    const auto entry = home.configHome() / "autostart" / "app.quorvel.mac.desktop";
    EXPECT_FALSE(settings.loginItemSwitch()->isChecked());
    settings.loginItemSwitch()->click();
    EXPECT_TRUE(std::filesystem::exists(entry));
    EXPECT_TRUE(settings.loginItemSwitch()->isChecked());
    EXPECT_TRUE(settings.errorLabel()->isHidden());

    // Removed behind the application's back: the next showing reads the truth.
    settings.hide();
    std::filesystem::remove(entry);
    settings.show();
    EXPECT_FALSE(settings.loginItemSwitch()->isChecked());

    // The fifth link button opens an https address on the terms path. The address is only recorded
    // in the fixture's openedUrls.
    const auto buttons = settings.linkButtons();
    ASSERT_EQ(buttons.size(), 5u);
    EXPECT_EQ(buttons[0]->text(), "プロダクト詳細");
    buttons[4]->click();
    ASSERT_EQ(openedUrls.size(), 1u);
    EXPECT_EQ(openedUrls[0].scheme(), "https");
    EXPECT_EQ(openedUrls[0].path(), "/products/quorvel/terms/");
}

// A plain file where the autostart folder belongs makes the write fail. The switch falls back to
// off and the error label shows a non-empty message. Once the file is removed, the next click
// succeeds and hides the label.
TEST_F(WindowsTest, SettingsShowsAFailureInRed) {
    // An autostart folder that cannot be made: a file stands where the folder would be.
    std::filesystem::create_directories(home.configHome());
    testkit::writeFile(home.configHome() / "autostart", "not a folder");
    auto model = makeUiModel();
    SettingsWindow settings(*model, services);
    settings.show();
    settings.loginItemSwitch()->click();
    EXPECT_FALSE(settings.loginItemSwitch()->isChecked());
    EXPECT_FALSE(settings.errorLabel()->isHidden());
    EXPECT_FALSE(settings.errorLabel()->text().isEmpty());
    std::filesystem::remove(home.configHome() / "autostart");
    settings.loginItemSwitch()->click();
    EXPECT_TRUE(settings.loginItemSwitch()->isChecked());
    EXPECT_TRUE(settings.errorLabel()->isHidden());
}

// A failure told of the attempt it came from. The user puts something else in the way and opens
// the settings again: the old sentence is gone, and the next attempt tells of what stands now.
TEST_F(WindowsTest, ReopenedSettingsTellOfTheLastAttemptAsThingsStand) {
    const auto autostart = home.configHome() / "autostart";
    std::filesystem::create_directories(home.configHome());
    testkit::writeFile(autostart, "not a folder");
    auto model = makeUiModel();
    SettingsWindow settings(*model, services);
    settings.show();
    settings.loginItemSwitch()->click();
    ASSERT_FALSE(settings.errorLabel()->isHidden());
    // The first failure's text mentions that the path is a file.
    EXPECT_NE(settings.errorLabel()->text().toStdString().find("ファイルです"), std::string::npos)
        << settings.errorLabel()->text().toStdString();

    settings.hide();
    std::filesystem::remove(autostart);
    std::filesystem::create_directories(autostart);
    // UnwritableFolder makes the folder unwritable while it lives. When that cannot be done here,
    // the test is skipped with the reason it gives.
    testkit::UnwritableFolder unwritable(autostart);
    if (!unwritable.made())
        GTEST_SKIP() << unwritable.whyNotMade();
    // Showing the window again hides the old failure and rereads the switch from disk as off.
    settings.show();
    EXPECT_TRUE(settings.errorLabel()->isHidden()) << settings.errorLabel()->text().toStdString();
    EXPECT_FALSE(settings.loginItemSwitch()->isChecked());

    settings.loginItemSwitch()->click();
    EXPECT_FALSE(settings.loginItemSwitch()->isChecked());
    ASSERT_FALSE(settings.errorLabel()->isHidden());
    // The new message is the fixed loginItemNotChanged text, then the entry path and the folder
    // path, each wrapped in 「」 inside fixed Japanese sentences.
    EXPECT_EQ(settings.errorLabel()->text().toStdString(),
              std::string(failureTexts::loginItemNotChanged) + "「" +
                  (autostart / "app.quorvel.mac.desktop").string() +
                  "」に保存できませんでした。フォルダー「" + autostart.string() +
                  "」に書き込めません。フォルダーの権限を確認してください。");
}

// This local LoginItem reports requiresApproval once registered. The switch still shows off, and
// no error appears, so a pending approval counts neither as on nor as a failure.
TEST_F(WindowsTest, SettingsSwitchStaysOffWhileApprovalIsPending) {
    struct AwaitingApproval final : LoginItem {
        bool registered = false;
        Status status() override {
            return registered ? Status::requiresApproval : Status::notRegistered;
        }
        void registerItem() override { registered = true; }
        void unregisterItem() override { registered = false; }
    };
    // The model is built directly from the fixture's dependencies, with only the clock and the
    // login item replaced.
    MacAppModel::Dependencies deps = dependencies();
    deps.clock = clock;
    deps.loginItem = std::make_shared<AwaitingApproval>();
    MacAppModel model(std::move(deps));
    SettingsWindow settings(model, services);
    settings.show();
    settings.loginItemSwitch()->click();
    EXPECT_FALSE(settings.loginItemSwitch()->isChecked());
    EXPECT_TRUE(settings.errorLabel()->isHidden());
}

// UserInterface builds the menu and the main window and hands both to the test's unique_ptrs.
// Triggering the settings item by its text makes UserInterface create and show its settings
// window.
TEST_F(WindowsTest, UserInterfaceWiresMenuAndWindows) {
    auto model = makeUiModel(true);
    UserInterface views(services);
    int opened = 0;
    std::unique_ptr<QMenu> menu(views.makeTrayMenu(*model, [&] { ++opened; }));
    std::unique_ptr<QWidget> window(views.makeMainWindow(*model, controller));
    ASSERT_NE(window, nullptr);
    for (QAction* action : menu->actions()) {
        if (action->text() == "設定…") {
            action->trigger();
        }
    }
    ASSERT_NE(views.settingsWindow(), nullptr);
    EXPECT_TRUE(views.settingsWindow()->isVisible());
}

// Groups the pane tests; it adds nothing to the fixture.
class PaneTest : public testing::UiTest {};

// A fresh pane shows the chrome link as not connected, in the warning tone.
TEST_F(PaneTest, ChromePaneStates) {
    auto model = makeUiModel();
    ChromePane pane(*model);
    EXPECT_EQ(pane.connectionPill()->text(), "未接続");
    EXPECT_EQ(pane.connectionPill()->tone(), Tone::warning);
    EXPECT_EQ(pane.summaryLabel()->text(), "Chrome拡張とMacアプリは未接続");
    // render takes a positional aggregate. Here the link is connected, with a summary, a detail
    // text, the install flag set and an earlier error. The install pill and the error label are
    // both shown at once.
    pane.render({true, "Chrome拡張とMacアプリは接続済み",
                 "Chromeから解除申請を受け取れる状態です。", true, std::string("書き込めません")});
    EXPECT_EQ(pane.connectionPill()->text(), "接続済み");
    EXPECT_EQ(pane.nativeHostPill()->text(), "準備済み");
    // Installed and an earlier error: both shown.
    EXPECT_FALSE(pane.errorLabel()->isHidden());
    EXPECT_EQ(pane.errorLabel()->text(), "書き込めません");
}

// With no registration and no offer, the pane shows three rows and the refresh button is disabled.
TEST_F(PaneTest, PairingPaneStates) {
    auto model = makeUiModel();
    PairingPane pane(*model);
    // No registration, no offer.
    EXPECT_EQ(pane.statusPill()->text(), "未ペアリング");
    EXPECT_EQ(pane.statusPill()->tone(), Tone::neutral);
    EXPECT_EQ(pane.pairingButton()->text(), "ペアリング開始");
    EXPECT_FALSE(pane.refreshButton()->isEnabled());
    EXPECT_EQ(pane.heading()->text(), "iPhoneで読み取る");
    EXPECT_EQ(pane.shownRows(), (std::vector<PairingInfoRow>{
                                    {"iPhone", "未登録"},
                                    {"登録状態", "未ペアリング"},
                                    {"Bluetooth接続", "iPhone接続状態を確認できません。準備中"}}));

    PairingState pending;
    pending.sessionId = "S1";
    pending.code = "482913";
    pending.qrURL = "quorvel://pair?session=S1&code=482913";
    // An offer expiring in 300 s adds two rows, code state and expiry, for five in all. An
    // advertising link counts as not connected, and its message is appended after "。".
    pending.expiresAt = clock->now().addingSeconds(300);
    pending.status = PairingState::Status::pending;
    pane.render(pending, {BluetoothLinkState::advertising, "iPhoneを待っています"});
    EXPECT_EQ(pane.statusPill()->text(), "iPhoneの承認待ち");
    EXPECT_EQ(pane.statusPill()->systemImage(), QString("clock.fill"));
    EXPECT_EQ(pane.pairingButton()->text(), "コードを作り直す");
    EXPECT_TRUE(pane.refreshButton()->isEnabled());
    EXPECT_EQ(pane.bluetoothPill()->text(), "iPhoneと未接続");
    const auto rows = pane.shownRows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2], (PairingInfoRow{"Bluetooth接続", "iPhoneと未接続。iPhoneを待っています"}));
    EXPECT_EQ(rows[3], (PairingInfoRow{"コード状態", "iPhoneの承認待ち"}));
    EXPECT_EQ(rows[4].title, "コード期限");

    // An expired offer with a paired phone shows the registered pill in the positive tone. Row 3
    // becomes the re-pairing row, so having a phone changes that row's title.
    PairingState expired = pending;
    expired.status = PairingState::Status::expired;
    expired.pairedIPhoneName = "IPHONE-1";
    pane.render(expired, {BluetoothLinkState::connected, std::nullopt});
    EXPECT_EQ(pane.statusPill()->text(), "iPhone登録あり");
    EXPECT_EQ(pane.statusPill()->tone(), Tone::positive);
    EXPECT_FALSE(pane.refreshButton()->isEnabled());
    EXPECT_EQ(pane.heading()->text(), "iPhoneとのペアリング");
    EXPECT_EQ(pane.instructions()->text(),
              "表示していたQRコードの期限が切れました。新しいコードを作ると再ペアリングできます。現"
              "在のペアリングはそのまま利用できます。");
    EXPECT_EQ(pane.shownRows()[3], (PairingInfoRow{"再設定", "再ペアリング期限切れ"}));

    // An approved offer with an error shows the warning tone and the error row. Resetting the
    // error and rendering again hides the row.
    PairingState approved;
    approved.sessionId = "S2";
    approved.status = PairingState::Status::approved;
    approved.error = std::string("Bluetoothペアリングを開始できませんでした: 失敗");
    pane.render(approved, {});
    EXPECT_EQ(pane.statusPill()->text(), "接続情報を更新中");
    EXPECT_EQ(pane.statusPill()->tone(), Tone::warning);
    EXPECT_EQ(pane.shownRows()[3], (PairingInfoRow{"コード状態", "承認済み"}));
    EXPECT_FALSE(pane.errorRow()->isHidden());
    EXPECT_EQ(pane.errorLabel()->text(), "Bluetoothペアリングを開始できませんでした: 失敗");
    approved.error.reset();
    pane.render(approved, {});
    EXPECT_TRUE(pane.errorRow()->isHidden());
}

// Pairing on a computer whose Bluetooth cannot work: the row says why, and the code is still
// offered, with a note beside it that no phone can connect until Bluetooth works.
TEST_F(PaneTest, PairingWithoutBluetoothSaysWhyBesideTheCode) {
    auto model = makeUiModel();
    PairingPane pane(*model);
    const BluetoothStatus unsupported{BluetoothLinkState::unsupported,
                                      "このMacはBluetooth LEに対応していません"};
    const std::string note =
        "Bluetoothが使えるようになるまで、iPhoneはこのMacに接続できません。"
        "このMacはBluetooth LEに対応していません";
    // Without an offer, the Bluetooth row gives the reason, but the QR panel shows no note.
    pane.render(PairingState{}, unsupported);
    EXPECT_EQ(pane.shownRows()[2],
              (PairingInfoRow{"Bluetooth接続",
                              "iPhoneと未接続。このMacはBluetooth LEに対応していません"}));
    EXPECT_EQ(pane.qrPanel()->bluetoothNote(), nullptr) << "no code, no note";

    // On the code face, the note is a fixed sentence followed by the link's own message.
    pane.render(pairingOffer(PairingState::Status::pending), unsupported);
    EXPECT_EQ(pane.qrPanel()->face(), PairingQRPanel::Face::code);
    ASSERT_NE(pane.qrPanel()->bluetoothNote(), nullptr);
    EXPECT_EQ(pane.qrPanel()->bluetoothNote()->text().toStdString(), note);

    // Once the link advertises, the note is removed.
    pane.render(pairingOffer(PairingState::Status::pending),
                {BluetoothLinkState::advertising, "iPhoneを待っています"});
    EXPECT_EQ(pane.qrPanel()->bluetoothNote(), nullptr) << "the phone can connect";
}

// faceFor chooses by state. Nothing gives placeholder, and a paired name alone gives paired. A
// session and URL with pending status give code even when a phone is paired, and expired status
// gives expired.
TEST_F(PaneTest, QRPanelFaces) {
    PairingState state;
    EXPECT_EQ(PairingQRPanel::faceFor(state), PairingQRPanel::Face::placeholder);
    state.pairedIPhoneName = "IPHONE-1";
    EXPECT_EQ(PairingQRPanel::faceFor(state), PairingQRPanel::Face::paired);
    state.sessionId = "S";
    state.qrURL = "quorvel://pair?session=S&code=1";
    state.status = PairingState::Status::pending;
    EXPECT_EQ(PairingQRPanel::faceFor(state), PairingQRPanel::Face::code);
    state.status = PairingState::Status::expired;
    EXPECT_EQ(PairingQRPanel::faceFor(state), PairingQRPanel::Face::expired);

    int starts = 0;
    // On the expired face the panel has a single button, and it calls the start callback passed to
    // the constructor.
    PairingQRPanel panel([&] { ++starts; });
    panel.render(state, {});
    const auto buttons = panel.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), "新しいコードを作る");
    buttons[0]->click();
    EXPECT_EQ(starts, 1);

    // A pending offer without a code shows no label named "pairingCode". Once a code is set, that
    // label appears with it, checked after settle().
    state.status = PairingState::Status::pending;
    state.code.reset();
    panel.render(state, {});
    settle();
    EXPECT_EQ(panel.findChild<QLabel*>("pairingCode"), nullptr);
    state.code = "482913";
    panel.render(state, {});
    settle();
    ASSERT_NE(panel.findChild<QLabel*>("pairingCode"), nullptr);
    EXPECT_EQ(panel.findChild<QLabel*>("pairingCode")->text(), "482913");
}

}  // namespace
}  // namespace quorvel::ui
