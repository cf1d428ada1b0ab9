/*
 * Tests the overview's dashboard, its setup checklist and the pane that chooses between them, each
 * built on a model from the UiTest fixture with a hand-driven clock, an accessibility stub and
 * scripted picker answers. Helpers read what is shown (visible pills, buttons found by title)
 * rather than model state. Countdowns are driven by advancing the clock and calling
 * redrawTimeline, and navigation is checked through the SidebarSelection the views share. Some
 * tests make the state folder unwritable to see a failed save reported beside the step it blocks.
 */
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "QuorvelMac/ui/kit/stat_tile.hpp"
#include "QuorvelMac/ui/kit/status_pill.hpp"
#include "QuorvelMac/ui/kit/theme.hpp"
#include "QuorvelMac/ui/kit/visible_ticker.hpp"
#include "QuorvelMac/ui/navigation/sidebar_selection.hpp"
#include "QuorvelMac/ui/overview/overview_dashboard.hpp"
#include "QuorvelMac/ui/overview/overview_pane.hpp"
#include "QuorvelMac/ui/overview/setup_checklist.hpp"
#include "testkit/odd_files.hpp"
#include "testkit/qt_wait.hpp"
#include "ui_fixture.hpp"

namespace quorvel::ui {
namespace {

using testing::labelTexts;
using testing::settle;

class OverviewTest : public testing::UiTest {};

// isHidden only checks the pill's own flag, so a pill inside a hidden card still counts; callers
// pass the card and check its visibility separately.
std::vector<std::string> pillTexts(const QWidget& root) {
    std::vector<std::string> texts;
    for (const StatusPill* pill : root.findChildren<StatusPill*>()) {
        if (!pill->isHidden()) {
            texts.push_back(pill->text().toStdString());
        }
    }
    return texts;
}

// The pills once the rows have settled: a tick of the dashboard's own once-a-second timer may
// rebuild the rows meanwhile (on a busy machine a test step can take longer than a second), and
// rebuilt rows are shown on the event loop's next turn.
std::vector<std::string> settledPillTexts(const QWidget& root,
                                          const std::vector<std::string>& expected) {
    // The wait's result is ignored on purpose: on timeout the texts shown at that moment are
    // returned, so the failing EXPECT prints them instead of a bare false.
    testkit::runLoopUntil([&] { return pillTexts(root) == expected; });
    return pillTexts(root);
}

// Exact text match, so a title that carries a mnemonic '&' would not be found.
std::vector<QPushButton*> buttonsTitled(const QWidget& root, const QString& title) {
    std::vector<QPushButton*> found;
    for (QPushButton* button : root.findChildren<QPushButton*>()) {
        if (button->text() == title) {
            found.push_back(button);
        }
    }
    return found;
}

TEST_F(OverviewTest, DashboardCountsUnlockedRowsAndTicks) {
    auto model = makeUiModel(true);  // three applications, one unlocked for 755 s
    SidebarSelection selection;
    OverviewDashboard dashboard(*model, selection, services);
    dashboard.resize(800, 900);
    dashboard.show();
    settle();
    // Tile 0 counts the applications, tile 1 those locked and tile 2 those unlocked, as the later
    // values after the unlock ends (3 locked, 0 unlocked) confirm.
    EXPECT_EQ(dashboard.tile(0)->value(), "3");
    EXPECT_EQ(dashboard.tile(1)->value(), "2");
    EXPECT_EQ(dashboard.tile(2)->value(), "1");
    EXPECT_EQ(dashboard.tile(1)->colour(), theme::primary());
    EXPECT_EQ(dashboard.tile(2)->colour(), theme::green());
    EXPECT_FALSE(dashboard.unlockedCard()->isHidden());
    // 755 s left shows as 12:35: 720 s make 12 minutes, 35 s remain.
    EXPECT_EQ(settledPillTexts(*dashboard.unlockedCard(), {"解除中・残り12:35"}),
              std::vector<std::string>{"解除中・残り12:35"});
    EXPECT_TRUE(dashboard.ticker()->isRunning());

    // The ticker's timer is not relied on; advancing the clock and redrawing by hand makes the
    // step exact: 754 s left reads 12:34.
    clock->advance(1);
    dashboard.redrawTimeline(clock->now());
    settle();
    EXPECT_EQ(settledPillTexts(*dashboard.unlockedCard(), {"解除中・残り12:34"}),
              std::vector<std::string>{"解除中・残り12:34"});

    // The window ends: the row leaves and the counts follow, before the model revokes anything.
    clock->advance(754);
    // 1 + 754 = 755 s, the whole unlock, so this redraw falls at its end.
    dashboard.redrawTimeline(clock->now());
    settle();
    EXPECT_TRUE(dashboard.unlockedCard()->isHidden());
    EXPECT_EQ(dashboard.tile(1)->value(), "3");
    EXPECT_EQ(dashboard.tile(2)->value(), "0");
    EXPECT_EQ(dashboard.tile(2)->colour(), theme::secondary());

    // Hiding the dashboard stops the ticker, so no once-a-second work runs while it is out of
    // view.
    dashboard.hide();
    EXPECT_FALSE(dashboard.ticker()->isRunning());
}

TEST_F(OverviewTest, DashboardConnectionAllWellAndRecentUnlocks) {
    auto model = makeUiModel(true);
    SidebarSelection selection;
    OverviewDashboard dashboard(*model, selection, services);
    settle();
    // The labels sit in the rows container's parent, so the search starts there.
    const QWidget& connection = *dashboard.connectionRows()->parentWidget();
    EXPECT_EQ(labelTexts(connection, "message"), std::vector<std::string>{"すべて正常です"});
    const QWidget& recent = *dashboard.recentRows()->parentWidget();
    EXPECT_EQ(labelTexts(recent, "name"), (std::vector<std::string>{"動画", "チャット"}));
    EXPECT_EQ(labelTexts(recent, "status"), (std::vector<std::string>{"20分解除", "5分解除"}));
}

TEST_F(OverviewTest, DashboardIssuesNavigate) {
    auto model = makeUiModel();  // nothing set up, no Bluetooth status file
    SidebarSelection selection;
    OverviewDashboard dashboard(*model, selection, services);
    settle();
    const QWidget& connection = *dashboard.connectionRows()->parentWidget();
    EXPECT_EQ(labelTexts(connection, "message"),
              (std::vector<std::string>{"アクセシビリティ権限が許可されていません",
                                        "iPhoneとペアリングされていません",
                                        "iPhone接続状態を確認できません。準備中"}));
    // No enabled application: zeros, secondary colours, no unlocked card; empty history.
    EXPECT_EQ(dashboard.tile(0)->value(), "0");
    EXPECT_EQ(dashboard.tile(1)->colour(), theme::secondary());
    EXPECT_TRUE(dashboard.unlockedCard()->isHidden());
    EXPECT_EQ(labelTexts(*dashboard.recentRows()->parentWidget(), ""),
              std::vector<std::string>{"履歴はまだありません"});

    const auto toPairing = buttonsTitled(connection, "ペアリングへ");
    // Two connection rows offer this button; the second one is clicked here.
    ASSERT_EQ(toPairing.size(), 2u);
    toPairing[1]->click();
    EXPECT_EQ(selection.value(), SidebarItem::pairing);
    buttonsTitled(connection, "ロック対象へ").at(0)->click();
    EXPECT_EQ(selection.value(), SidebarItem::targets);
}

TEST_F(OverviewTest, ChecklistHeadlineRowsAndButtons) {
    auto model = makeUiModel();
    SidebarSelection selection;
    SetupChecklistView checklist(*model, selection, services);
    // Four rows exist but the headline counts three remaining, so one row is not counted in it.
    EXPECT_EQ(checklist.headline()->text(), "あと3ステップでロックを開始できます。");
    ASSERT_EQ(checklist.rows().size(), 4u);
    EXPECT_EQ(checklist.rows()[0]->titleLabel()->text(), "アクセシビリティ権限を許可");
    EXPECT_EQ(checklist.rows()[0]->badge()->property("number").toInt(), 1);
    EXPECT_EQ(checklist.rows()[3]->badge()->property("systemImage").toString(), "circle.dashed");

    // Step 1 becomes done only through the model's check.
    accessibility->trusted = true;
    buttonsTitled(checklist, "許可を求める").at(0)->click();
    settle();
    EXPECT_EQ(accessibility->prompts.back(), true);
    EXPECT_EQ(checklist.headline()->text(), "あと2ステップでロックを開始できます。");
    SetupStepRow* done = checklist.rows()[0];
    EXPECT_TRUE(done->isDone());
    EXPECT_EQ(done->badge()->property("systemImage").toString(), "checkmark.circle.fill");
    EXPECT_TRUE(done->actions().empty());
    EXPECT_EQ(done->titleLabel()->palette().color(QPalette::WindowText), theme::secondary());

    buttonsTitled(checklist, "ペアリングへ").at(0)->click();
    EXPECT_EQ(selection.value(), SidebarItem::pairing);
    buttonsTitled(checklist, "Chromeの設定へ").at(0)->click();
    EXPECT_EQ(selection.value(), SidebarItem::chrome);

    // A cancelled picker changes nothing; "あとで選ぶ" finishes step 3 and clears the message.
    buttonsTitled(checklist, "アプリを選ぶ…").at(0)->click();
    settle();
    EXPECT_EQ(pickerRuns, 1);
    EXPECT_FALSE(checklist.rows()[2]->isDone());
    // The message is set on the model directly, to check that the checklist shows it and that
    // "あとで選ぶ" then hides it.
    model->setApplicationSelectionMessage(std::string("1件のアプリを追加しました。"));
    settle();
    EXPECT_FALSE(checklist.selectionMessage()->isHidden());
    EXPECT_EQ(checklist.selectionMessage()->text(), "1件のアプリを追加しました。");
    buttonsTitled(checklist, "あとで選ぶ").at(0)->click();
    settle();
    EXPECT_TRUE(checklist.rows()[2]->isDone());
    EXPECT_TRUE(checklist.selectionMessage()->isHidden());
    EXPECT_EQ(checklist.headline()->text(), "あと1ステップでロックを開始できます。");
}

// An application chosen while the data folder takes no file: step 3 stays open, and beside the
// model's outcome the checklist says in red that it was not saved. Once the folder takes files,
// choosing it again finishes the step.
TEST_F(OverviewTest, AnApplicationThatCannotBeSavedLeavesItsStepOpenAndSaysSo) {
    auto model = makeUiModel();
    SidebarSelection selection;
    SetupChecklistView checklist(*model, selection, services);
    const MacApplicationDescriptor game{"org.example.Game", "Game", "/a/game.desktop"};
    // One answer per click: the first is used while the folder is unwritable, the second after it
    // is writable again.
    pickerAnswers = {{game}, {game}};
    {
        testkit::UnwritableFolder unwritable(home.stateFolder());
        // Where the folder cannot be made unwritable, the test is skipped with the reason given.
        if (!unwritable.made())
            GTEST_SKIP() << unwritable.whyNotMade();
        buttonsTitled(checklist, "アプリを選ぶ…").at(0)->click();
        settle();
        ASSERT_TRUE(model->targetStoreError());
        EXPECT_FALSE(checklist.rows()[2]->isDone());
        EXPECT_EQ(checklist.headline()->text(), "あと3ステップでロックを開始できます。");
        // The selection message still reports the addition although the save failed, and the
        // storeError label repeats the model's error text as it stands.
        EXPECT_EQ(labelTexts(checklist, "selectionMessage"),
                  std::vector<std::string>{"1件のアプリを追加しました。"});
        EXPECT_EQ(labelTexts(checklist, "storeError"),
                  std::vector<std::string>{*model->targetStoreError()});
    }
    // The folder is writable again here, so the same choice saves: step 3 finishes, two steps
    // remain and the error label is gone.
    buttonsTitled(checklist, "アプリを選ぶ…").at(0)->click();
    settle();
    EXPECT_TRUE(checklist.rows()[2]->isDone());
    EXPECT_EQ(checklist.headline()->text(), "あと2ステップでロックを開始できます。");
    EXPECT_TRUE(labelTexts(checklist, "storeError").empty());
}

TEST_F(OverviewTest, PaneShowsDashboardOnlyWhenRequiredStepsAreDone) {
    auto model = makeUiModel(true);
    SidebarSelection selection;
    OverviewPane pane(*model, selection, services);
    EXPECT_TRUE(pane.showsDashboard());

    // A fresh model with nothing set up, checked before and after two steps are completed.
    auto fresh = makeUiModel();
    OverviewPane checklistPane(*fresh, selection, services);
    EXPECT_FALSE(checklistPane.showsDashboard());
    accessibility->trusted = true;
    fresh->refreshAccessibilityPermission(false);
    fresh->finishAppSelectionStep();
    // Still no paired iPhone.
    EXPECT_FALSE(checklistPane.showsDashboard());
}

}  // namespace
}  // namespace quorvel::ui
