/*
 * Tests the targets pane against the fixture's model, controller and services. Each test builds a
 * model with a chosen target list, puts a pane on it, drives it through its buttons, menus and
 * dialogs or through the model, and then checks both what the pane shows and what the model holds.
 * protect() and the controller's pending challenge decide whether a removal or a switch-off
 * applies at once or waits for a confirmed code. settle() runs between an action and its checks,
 * and the saving tests reach the state folder through the fixture's home.
 */
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include "QuorvelMac/model/mac_lock_target.hpp"
#include "QuorvelMac/ui/kit/card.hpp"
#include "QuorvelMac/ui/kit/status_pill.hpp"
#include "QuorvelMac/ui/targets/application_target_card.hpp"
#include "QuorvelMac/ui/targets/targets_pane.hpp"
#include "QuorvelShared/unlockstate/synced_target_state_store.hpp"
#include "testkit/odd_files.hpp"
#include "ui_fixture.hpp"

namespace quorvel::ui {
namespace {

using testing::appTarget;
using testing::labelTexts;
using testing::settle;

class TargetsTest : public testing::UiTest {
protected:
    // Builds a web-domain target whose display name and identifier are both the domain, so the web
    // section's "domain" label shows exactly the string passed in (example.com in
    // WebSectionRules).
    MacLockTarget web(const std::string& id, const std::string& domain, bool enabled) {
        MacLockTarget target;
        target.id = id;
        target.kind = MacLockTarget::Kind::webDomain;
        target.displayName = domain;
        target.identifier = domain;
        target.enabled = enabled;
        return target;
    }

    // Replaces whatever targets makeUiModel() starts with, so each test sees only the list it
    // passes; an empty vector gives the pane's empty state.
    std::unique_ptr<MacAppModel> modelWith(std::vector<MacLockTarget> targets) {
        auto model = makeUiModel();
        model->setTargets(targets);
        return model;
    }

    // Target ids in the model's order; comparing whole vectors catches both a removal that did not
    // happen and one that removed too much.
    std::vector<std::string> ids(const MacAppModel& model) {
        std::vector<std::string> result;
        for (const auto& target : model.targets()) {
            result.push_back(target.id);
        }
        return result;
    }
};

TEST_F(TargetsTest, EmptyStateWarningAndNoWebSection) {
    auto model = modelWith({});
    TargetsPane pane(*model, controller, services);
    EXPECT_FALSE(pane.accessibilityWarning()->isHidden());
    ASSERT_NE(pane.emptyState(), nullptr);
    // No note while there are no cards; one appears once the first application is added through
    // the picker.
    EXPECT_EQ(pane.note(), nullptr);
    EXPECT_TRUE(pane.cards().empty());
    EXPECT_TRUE(pane.webSection()->isHidden());

    // The warning follows the model: setting the fake's flag alone is not enough until the model
    // re-reads the permission.
    accessibility->trusted = true;
    model->refreshAccessibilityPermission(false);
    EXPECT_TRUE(pane.accessibilityWarning()->isHidden());
}

TEST_F(TargetsTest, WebSectionRules) {
    auto model = modelWith({web("w1", "example.com", false)});
    TargetsPane pane(*model, controller, services);
    // A web target is not an application target.
    EXPECT_NE(pane.emptyState(), nullptr);
    EXPECT_FALSE(pane.webSection()->isHidden());
    EXPECT_EQ(labelTexts(*pane.webSection(), "domain"), std::vector<std::string>{"example.com"});
    const auto pills = pane.webSection()->findChildren<StatusPill*>();
    // A disabled web target gets exactly one neutral pill reading 無効, and the section holds no
    // buttons or checkboxes, so web targets cannot be edited here.
    ASSERT_EQ(pills.size(), 1);
    EXPECT_EQ(pills[0]->text(), "無効");
    EXPECT_EQ(pills[0]->tone(), Tone::neutral);
    EXPECT_TRUE(pane.webSection()->findChildren<QPushButton*>().isEmpty());
    EXPECT_TRUE(pane.webSection()->findChildren<QCheckBox*>().isEmpty());
}

TEST_F(TargetsTest, SyncErrorHasItsPrefix) {
    auto model = modelWith({});
    TargetsPane pane(*model, controller, services);
    EXPECT_TRUE(pane.syncError()->isHidden());
    model->setTargetSyncError(std::string("復号できません"));
    EXPECT_FALSE(pane.syncError()->isHidden());
    // The model's raw error is shown after a fixed prefix; setting nullopt hides the label again
    // instead of leaving the old text.
    EXPECT_EQ(pane.syncError()->text(), "iPhoneとの同期エラー: 復号できません");
    model->setTargetSyncError(std::nullopt);
    EXPECT_TRUE(pane.syncError()->isHidden());
}

// Started with a data folder that takes no file, the pane says what is in the way, not that a
// change was lost; the user's first change that cannot be saved is then said to be lost.
TEST_F(TargetsTest, AStartThatCannotSaveClaimsNoLostChange) {
    // The folder must exist before it can be made unwritable; where that cannot be done the test
    // is skipped rather than passing on a folder that still takes files.
    std::filesystem::create_directories(home.stateFolder());
    testkit::UnwritableFolder unwritable(home.stateFolder());
    if (!unwritable.made())
        GTEST_SKIP() << unwritable.whyNotMade();
    auto model = makeUiModel();
    TargetsPane pane(*model, controller, services);
    pane.show();
    settle();
    const QString shown = pane.storeError()->text();
    EXPECT_FALSE(pane.storeError()->isHidden());
    // At start nothing has been changed yet, so the text names the problem without the wording
    // that says a change will be lost.
    EXPECT_TRUE(shown.startsWith("ロック対象を保存できません。")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("失われます。「")) << shown.toStdString();

    // One picker answer: the add makes a real change that cannot be saved, which switches the
    // message to the lost-change wording.
    pickerAnswers = {{{"org.example.Game", "Game", "/a/game.desktop"}}};
    pane.addButton()->click();
    settle();
    EXPECT_TRUE(pane.storeError()->text().startsWith(
        "ロック対象の変更を保存できませんでした。Pellorimを終了すると、この変更は失われます。"))
        << pane.storeError()->text().toStdString();
}

// The pane saves every change of the list while it is shown, the iPhone's list too: a list that
// arrives and cannot be saved loses no change of the user's, and the pane does not scroll to it.
TEST_F(TargetsTest, AListFromTheIPhoneThatCannotBeSavedClaimsNoLostChange) {
    auto model = makeUiModel();
    TargetsPane pane(*model, controller, services);
    pane.show();
    settle();
    int announced = 0;
    // Counts targetSaveFailed signals; a list arriving from the iPhone must raise none, since no
    // change of the user's was lost.
    QObject::connect(model.get(), &MacAppModel::targetSaveFailed, [&] { ++announced; });
    // A folder where the targets file belongs: nothing can be saved from now on.
    std::filesystem::remove(MacTargetStore::filePath());
    // A directory in the file's place makes every later save fail, whatever the folder's
    // permissions.
    std::filesystem::create_directory(MacTargetStore::filePath());
    SyncedTargetList list;
    list.version = 1;
    list.webTargets.push_back(
        {"sync-a", "a.example", "A", true, std::nullopt, DefaultLockPolicy::defaultFree()});
    SyncedTargetStateStore::save(list);
    model->refreshPairingStatus();  // reloading the link applies the stored list
    settle();
    // Proves the synced list was actually applied, so the zero count below does not just mean the
    // list never arrived.
    ASSERT_EQ(model->targets().back().id, "sync-a");
    const QString shown = pane.storeError()->text();
    EXPECT_TRUE(shown.startsWith("ロック対象を保存できません。")) << shown.toStdString();
    EXPECT_EQ(announced, 0);
}

TEST_F(TargetsTest, AddingGoesThroughThePicker) {
    auto model = modelWith({});
    TargetsPane pane(*model, controller, services);
    // The first click takes this answer; the second finds none left and acts as a cancelled
    // picker, which pickerRuns confirms still ran.
    pickerAnswers.push_back(
        {{"org.gnome.Calculator", "電卓", "/usr/share/applications/org.gnome.Calculator.desktop"}});
    pane.addButton()->click();
    settle();
    ASSERT_EQ(pane.cards().size(), 1u);
    EXPECT_EQ(pane.cards()[0]->nameLabel()->text(), "電卓");
    ASSERT_NE(pane.note(), nullptr);
    EXPECT_EQ(pane.selectionMessage()->text(), "1件のアプリを追加しました。");
    // A cancelled picker changes nothing.
    pane.addButton()->click();
    settle();
    EXPECT_EQ(pane.cards().size(), 1u);
    EXPECT_EQ(pickerRuns, 2);
}

TEST_F(TargetsTest, RemovalBehindTheChallengeWhileProtected) {
    auto model = modelWith({appTarget("org.gnome.Calculator", "電卓")});
    protect(true);
    TargetsPane pane(*model, controller, services);
    ASSERT_EQ(pane.cards().size(), 1u);
    // Removal starts from the card's more menu, where the action is found by its object name.
    pane.cards()[0]->moreButton()->menu()->findChild<QAction*>("remove")->trigger();
    ASSERT_TRUE(pane.targetPendingRemoval().has_value());
    ASSERT_NE(pane.removalDialog(), nullptr);
    EXPECT_EQ(pane.removalDialog()->text(), "このアプリをロック対象から外しますか？");
    QPushButton* remove = pane.removalDialog()->findChild<QPushButton*>("remove");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text(), "電卓を外す");
    remove->click();
    settle();
    // Clicking remove clears the pending target even though the removal itself waits behind the
    // challenge.
    EXPECT_FALSE(pane.targetPendingRemoval().has_value());
    // Held back: still in the list, a challenge waits.
    EXPECT_EQ(ids(*model), std::vector<std::string>{"mac-app:org.gnome.Calculator"});
    ASSERT_TRUE(controller.pendingChallenge().has_value());
    EXPECT_EQ(controller.pendingChallenge()->title, "ロック対象");
    EXPECT_EQ(controller.pendingChallenge()->changeDescription, "電卓を外す");
    EXPECT_EQ(controller.pendingChallenge()->code.size(), 16u);

    // Cancelling drops the change; confirming a new one applies it.
    controller.setPendingChallenge(std::nullopt);
    EXPECT_EQ(ids(*model).size(), 1u);
    // A fresh request after the dropped challenge makes a new code; confirming it removes the
    // target and leaves an editing session active.
    pane.askRemoval(model->targets()[0]);
    pane.confirmRemoval();
    const std::string code = controller.pendingChallenge()->code;
    EXPECT_TRUE(controller.confirm(code));
    settle();
    EXPECT_TRUE(ids(*model).empty());
    EXPECT_TRUE(controller.isEditingSessionActive());
}

TEST_F(TargetsTest, RemovalAtOnceWithoutProtectionOrInASession) {
    // Both cases apply at once: false has no protection, true has protection but an active
    // session.
    for (const bool session : {false, true}) {
        auto model = modelWith({appTarget("org.gnome.Calculator", "電卓")});
        protect(session);
        controller.setEditingSessionActive(session);
        TargetsPane pane(*model, controller, services);
        pane.askRemoval(model->targets()[0]);
        pane.confirmRemoval();
        settle();
        EXPECT_TRUE(ids(*model).empty()) << session;
        EXPECT_FALSE(controller.pendingChallenge().has_value());
    }
}

TEST_F(TargetsTest, CancelledDialogRemovesNothing) {
    auto model = modelWith({appTarget("org.gnome.Calculator", "電卓")});
    TargetsPane pane(*model, controller, services);
    pane.askRemoval(model->targets()[0]);
    pane.removalDialog()->findChild<QPushButton*>("cancel")->click();
    settle();
    EXPECT_FALSE(pane.targetPendingRemoval().has_value());
    EXPECT_EQ(ids(*model).size(), 1u);
}

TEST_F(TargetsTest, CardStatusAndControls) {
    MacLockTarget off = appTarget("org.gnome.Totem", "動画");
    off.enabled = false;
    auto model = modelWith({appTarget("org.gnome.Calculator", "電卓"), off});
    TargetsPane pane(*model, controller, services);
    const auto cards = pane.cards();
    ASSERT_EQ(cards.size(), 2u);
    // An enabled target reads as locked with a warning tone, a lock symbol, an enabled unlock
    // button and a checked switch.
    EXPECT_EQ(cards[0]->statusPill()->text(), "ロック中");
    EXPECT_EQ(cards[0]->statusPill()->tone(), Tone::warning);
    EXPECT_EQ(cards[0]->statusPill()->systemImage(), QString("lock.fill"));
    EXPECT_TRUE(cards[0]->unlockButton()->isEnabled());
    EXPECT_TRUE(cards[0]->lockSwitch()->isChecked());
    // A disabled target shows a paused symbol, a disabled unlock button and an unchecked switch.
    EXPECT_EQ(cards[1]->statusPill()->text(), "ロック無効");
    EXPECT_EQ(cards[1]->statusPill()->systemImage(), QString("pause.circle"));
    EXPECT_FALSE(cards[1]->unlockButton()->isEnabled());
    EXPECT_FALSE(cards[1]->lockSwitch()->isChecked());
}

TEST_F(TargetsTest, SwitchingOffIsGatedSwitchingOnIsNot) {
    MacLockTarget off = appTarget("org.gnome.Totem", "動画");
    off.enabled = false;
    auto model = modelWith({appTarget("org.gnome.Calculator", "電卓"), off});
    protect(true);
    TargetsPane pane(*model, controller, services);

    pane.cards()[1]->lockSwitch()->click();  // on: never a code
    settle();
    EXPECT_TRUE(model->targets()[1].enabled);
    EXPECT_FALSE(controller.pendingChallenge().has_value());

    ApplicationTargetCard* card = pane.cards()[0];
    card->lockSwitch()->click();  // off: held back, the switch shows the model's "on"
    EXPECT_TRUE(model->targets()[0].enabled);
    EXPECT_TRUE(card->lockSwitch()->isChecked());
    ASSERT_TRUE(controller.pendingChallenge().has_value());
    EXPECT_EQ(controller.pendingChallenge()->changeDescription, "電卓のロックを無効にする");
    // Confirming applies the held-back switch-off and starts the session that lets the next
    // switch-off through without a code.
    EXPECT_TRUE(controller.confirm(controller.pendingChallenge()->code));
    settle();
    EXPECT_FALSE(model->targets()[0].enabled);

    // In the session the next switch-off applies at once.
    pane.cards()[1]->lockSwitch()->click();
    settle();
    EXPECT_FALSE(model->targets()[1].enabled);
    EXPECT_FALSE(controller.pendingChallenge().has_value());
}

TEST_F(TargetsTest, ListChangesAreSavedWhileShown) {
    auto model = modelWith({appTarget("org.gnome.Calculator", "電卓")});
    TargetsPane pane(*model, controller, services);
    pane.show();
    settle();
    // Deleting the file first means its reappearance can only come from the save of this change.
    std::filesystem::remove(stateFile("mac-targets.json"));
    model->setMacAppTargetEnabled("mac-app:org.gnome.Calculator", false);
    settle();
    EXPECT_TRUE(std::filesystem::exists(stateFile("mac-targets.json")));
}

}  // namespace
}  // namespace quorvel::ui
