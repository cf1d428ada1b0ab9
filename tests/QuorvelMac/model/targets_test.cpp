/*
 * Tests how the Mac model keeps its list of lock targets. It covers the JSON the target store
 * writes and reads, how added applications are reported and persisted, and how a synced list
 * replaces the web targets and sets the applications' policy. It also covers the per-target policy
 * file and how a failed save is reported, announced and cleared. Each test builds a model through
 * the fixture's makeModel, changes targets through the model's methods, then checks the model's
 * state, its messages and what the stores load back from disk. Tests that need a folder that
 * refuses new files skip themselves when testkit cannot make one.
 */
#include <optional>

#include "QuorvelShared/policy/mac_target_policy_store.hpp"
#include "QuorvelShared/support/files.hpp"
#include "QuorvelShared/support/json_reader.hpp"
#include "QuorvelShared/unlockstate/allow_window_state_store.hpp"
#include "QuorvelShared/unlockstate/synced_target_state_store.hpp"
#include "model_fixture.hpp"
#include "testkit/odd_files.hpp"

namespace quorvel::modeltest {
namespace {

using testkit::readFile;

// Saves a default target next to one with every field set to a non-default value, so loading back
// an equal list shows that no field is dropped or changed and the order is kept.
TEST(MacLockTargetJson, RoundTripsAllFieldsWithSortedKeysAndAbsentOptionalsLeftOut) {
    testkit::TempXdgHome home;
    MacLockTarget withAll = appTarget("org.example.Game", "Game");
    withAll.enabled = false;
    withAll.inheritsDefaultPolicy = false;
    withAll.policyOverride = DefaultLockPolicy::defaultFree();
    // The warning lead is moved off its default so the round trip is checked on a policy value
    // that differs from the built-in one.
    withAll.policyOverride->warningBeforeEndSeconds = 5;
    std::vector<MacLockTarget> list = {defaultTargets()[0], withAll};
    MacTargetStore::save(list);
    EXPECT_EQ(MacTargetStore::load(), list);
    const std::string text = readFile(MacTargetStore::filePath());
    const std::vector<std::string> keys = {
        "applicationURLPath", "displayName",           "enabled", "id",
        "identifier",         "inheritsDefaultPolicy", "kind",    "policyOverride"};
    // rfind backs up from the custom identifier to the "{\n" that opens its object, so the key
    // order checked below is that object's and not the default target's.
    std::size_t at = text.rfind("{\n", text.find("\"org.example.Game\""));
    // Each key is searched from where the previous one was found, so the loop passes only if every
    // key is present and written in sorted order; a missing or misplaced key yields npos and fails
    // naming that key.
    for (const auto& key : keys) {
        const std::size_t next = text.find("\"" + key + "\"", at);
        ASSERT_NE(next, std::string::npos) << key;
        at = next;
    }
    // The first and last occurrence coincide, so only the custom target's object has the key: the
    // default target's absent override is left out instead of being written as null.
    EXPECT_EQ(text.find("policyOverride"), text.rfind("policyOverride"));

    // A hand-written file with an explicit null and an unknown key: loading must accept both, read
    // null as no override, and read the missing applicationURLPath as absent.
    testkit::writeFile(
        MacTargetStore::filePath(),
        R"([{"id":"a","kind":"webDomain","displayName":"A","identifier":"a.example","enabled":true,)"
        R"("inheritsDefaultPolicy":true,"policyOverride":null,"unknown":1}])");
    const auto loaded = MacTargetStore::load();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_FALSE(loaded[0].policyOverride);
    EXPECT_FALSE(loaded[0].applicationURLPath);
}

// Each call's message describes only that call's batch: how many were added, how many were already
// present, and the refusal of the program's own identifier, in that order.
TEST_F(ModelTest, AddingApplicationsReportsAddedDuplicateAndRefusedOnesInOrder) {
    auto model = makeModel();
    // The first added application finishes the setup step, and the accessibility fake's last
    // recorded prompt is true.
    model->addMacApplicationTargets({{"org.example.Game", "Game", "/a/game.desktop"}});
    EXPECT_EQ(model->applicationSelectionMessage(), std::string("1件のアプリを追加しました。"));
    EXPECT_TRUE(model->appSelectionStepFinished());
    EXPECT_EQ(accessibility->prompts.back(), true);

    // Mixed batch: Chat is new, Game is already present, and app.quorvel.mac is the program's own
    // identifier; the message joins the three parts with single spaces.
    model->addMacApplicationTargets({{"org.example.Chat", "Chat", "/a/chat.desktop"},
                                     {"org.example.Game", "Game", "/a/game.desktop"},
                                     {"app.quorvel.mac", "Pellorim", "/a/self.desktop"}});
    EXPECT_EQ(model->applicationSelectionMessage(),
              std::string("1件のアプリを追加しました。 追加済みのアプリ 1件は変更していません。 "
                          "Pellorim自身はロック対象にできません。"));
    // Two default targets, then Game, then Chat: new targets are appended, and an application's id
    // is "mac-app:" followed by its bundle identifier.
    ASSERT_EQ(model->targets().size(), 4u);
    EXPECT_EQ(model->targets()[3].id, "mac-app:org.example.Chat");
    // The add saved straight away, so the file holds exactly what is in memory.
    EXPECT_EQ(MacTargetStore::load(), model->targets());

    // The same new-looking entry twice, both already present: each copy is counted as a duplicate,
    // giving 2, nothing is added, and the last prompt recorded is false.
    model->addMacApplicationTargets({{"org.example.Chat", "Chat", "/a/chat.desktop"},
                                     {"org.example.Chat", "Chat", "/a/chat.desktop"}});
    EXPECT_EQ(model->applicationSelectionMessage(),
              std::string("追加済みのアプリ 2件は変更していません。"));
    EXPECT_EQ(accessibility->prompts.back(), false);

    // An empty batch leaves the previous call's message in place rather than clearing it.
    model->addMacApplicationTargets({});
    EXPECT_EQ(model->applicationSelectionMessage(),
              std::string("追加済みのアプリ 2件は変更していません。"));
}

// The stored synced list is applied when the link is reloaded: web targets come only from the
// list, while application targets stay and take macAppUnlockPolicy as their override.
TEST_F(ModelTest, SyncedListReplacesEveryWebTargetAndGivesApplicationsItsPolicy) {
    auto model = makeModel();
    model->addMacApplicationTargets({{"org.example.Game", "Game", "/a/game.desktop"}});
    DefaultLockPolicy appPolicy = DefaultLockPolicy::defaultFree();
    appPolicy.warningBeforeEndSeconds = 30;
    SyncedTargetList list;
    list.version = 7;
    list.settingsRelaxationProtection = {true, 20};
    list.macAppUnlockPolicy = appPolicy;
    // Disabled and linked to "linked-1"; the checks below show the model keeps it disabled and
    // marks it as not inheriting the default policy.
    list.webTargets.push_back({"sync-a", "a.example", "A", false, std::string("linked-1"),
                               DefaultLockPolicy::defaultFree()});
    SyncedTargetStateStore::save(list);
    model->refreshPairingStatus();  // reloading the link re-applies the stored list
    // The two default web targets are gone: the synced web target comes first, then the Game
    // application.
    ASSERT_EQ(model->targets().size(), 2u);
    EXPECT_EQ(model->targets()[0].id, "sync-a");
    EXPECT_FALSE(model->targets()[0].enabled);
    EXPECT_FALSE(model->targets()[0].inheritsDefaultPolicy);
    EXPECT_EQ(model->targets()[1].policyOverride, appPolicy);
    EXPECT_FALSE(model->targets()[1].inheritsDefaultPolicy);
    EXPECT_TRUE(model->webTargetsManagedByIOS());
    EXPECT_EQ(model->targetSyncVersion(), 7);
    EXPECT_EQ(model->settingsRelaxationConfiguration(),
              (SettingsRelaxationProtectionConfiguration{true, 20}));
    // One policy entry per target that does not inherit: sync-a and Game, with Game holding the
    // synced application policy.
    const auto policies = MacTargetPolicyStore::load();
    EXPECT_EQ(policies.size(), 2u);
    EXPECT_EQ(policies.at("mac-app:org.example.Game"), appPolicy);

    // Version 8 has no web targets and no application policy: the web target disappears, and Game
    // keeps the override it was given by version 7.
    list.webTargets.clear();
    list.macAppUnlockPolicy.reset();
    list.version = 8;
    SyncedTargetStateStore::save(list);
    model->refreshPairingStatus();
    ASSERT_EQ(model->targets().size(), 1u);
    EXPECT_EQ(model->targets()[0].policyOverride, appPolicy);
}

// Turning off inheritance without setting an override stores the built-in default-free policy for
// that target; the other default target still inherits and gets no entry.
TEST_F(ModelTest, InheritingTargetsHaveNoPolicyEntryAndOverridelessOnesTheBuiltInPolicy) {
    auto model = makeModel();
    auto targets = model->targets();
    targets[0].inheritsDefaultPolicy = false;
    model->setTargets(targets);
    model->saveTargets();
    const auto policies = MacTargetPolicyStore::load();
    ASSERT_EQ(policies.size(), 1u);
    EXPECT_EQ(policies.at(targets[0].id), DefaultLockPolicy::defaultFree());
    EXPECT_FALSE(model->targetStoreError());
}

// A folder at the target file's path makes the save fail; the error names the path twice, once as
// where the save went and once as what is in the way.
TEST_F(ModelTest, FailedSaveIsShownAndClearedByTheNextGoodOne) {
    auto model = makeModel();
    std::filesystem::remove(MacTargetStore::filePath());
    std::filesystem::create_directory(MacTargetStore::filePath());
    model->addMacApplicationTargets({{"org.example.Game", "Game", "/a/game.desktop"}});
    const std::string file = MacTargetStore::filePath().string();
    EXPECT_EQ(
        model->targetStoreError(),
        "ロック対象の変更を保存できませんでした。Pellorimを終了すると、この変更は失われます。「" +
            file + "」に保存できませんでした。「" + file +
            "」にはファイルではなくフォルダーがあります。別の場所へ移してください。");
    // With the folder gone, the explicit saveTargets succeeds and that success clears the error.
    std::filesystem::remove(MacTargetStore::filePath());
    model->saveTargets();
    EXPECT_FALSE(model->targetStoreError());
}

// An application added while the data folder cannot take the file stays in the list until
// Pellorim ends; the line below the success line says that it was not saved and what is in the
// way, and every failed save is announced, also one whose text is already shown.
TEST_F(ModelTest, AChangeThatCannotBeSavedSaysSoBesideTheSuccessLine) {
    auto model = makeModel();
    const auto file = MacTargetStore::filePath();
    int announced = 0;
    // Counts targetSaveFailed emissions so the test can tell whether a failure was announced even
    // when its text did not change.
    QObject::connect(model.get(), &MacAppModel::targetSaveFailed, [&] { ++announced; });
    const std::string notSaved =
        "ロック対象の変更を保存できませんでした。Pellorimを終了すると、この変更は失われます。";

    // A file where the data folder belongs.
    std::filesystem::remove_all(home.stateFolder());
    testkit::writeFile(home.stateFolder(), "not a folder");
    model->addMacApplicationTargets({{"org.example.Game", "Game", "/a/game.desktop"}});
    // The add itself succeeds in memory, so the success line is unchanged and the failure is shown
    // only through targetStoreError.
    EXPECT_EQ(model->applicationSelectionMessage(), std::string("1件のアプリを追加しました。"));
    EXPECT_EQ(model->targetStoreError(),
              notSaved + "「" + file.string() + "」に保存できませんでした。「" +
                  home.stateFolder().string() +
                  "」はフォルダーではなくファイルです。別の場所へ移してください。");
    EXPECT_EQ(announced, 1);
    const auto shown = model->targetStoreError();
    // A second failing change with the same cause leaves the text as it was, but is still
    // announced.
    model->setMacAppTargetEnabled(model->targets().back().id, false);
    EXPECT_EQ(model->targetStoreError(), shown);
    EXPECT_EQ(announced, 2);

    // A data folder that takes no new file.
    std::filesystem::remove(home.stateFolder());
    // The new state folder copies its attributes from the data home, and its permissions are then
    // set to owner_all so the folder is writable before UnwritableFolder changes that.
    std::filesystem::create_directory(home.stateFolder(), home.dataHome());
    std::filesystem::permissions(home.stateFolder(), std::filesystem::perms::owner_all);
    {
        // The folder refuses new files while this object lives; where that cannot be arranged, the
        // test ends as skipped.
        testkit::UnwritableFolder unwritable(home.stateFolder());
        if (!unwritable.made())
            GTEST_SKIP() << unwritable.whyNotMade();
        model->addMacApplicationTargets({{"org.example.Chat", "Chat", "/a/chat.desktop"}});
        EXPECT_EQ(model->applicationSelectionMessage(), std::string("1件のアプリを追加しました。"));
        EXPECT_EQ(model->targetStoreError(),
                  notSaved + "「" + file.string() + "」に保存できませんでした。フォルダー「" +
                      home.stateFolder().string() +
                      "」に書き込めません。フォルダーの権限を確認してください。");
        EXPECT_EQ(announced, 3);
    }
    // Once the folder takes it again, the next change saves everything the list holds.
    model->setMacAppTargetEnabled(model->targets().back().id, false);
    EXPECT_FALSE(model->targetStoreError());
    EXPECT_EQ(MacTargetStore::load(), model->targets());
}

// An application chosen while the data folder takes no file is gone at the next start: the setup
// step of choosing applications stays open until a save holds one, also when the user chooses the
// same application again once the folder takes files.
TEST_F(ModelTest, TheApplicationStepStaysOpenUntilAnApplicationIsSaved) {
    auto model = makeModel();
    ASSERT_FALSE(model->appSelectionStepFinished());
    const MacApplicationDescriptor game{"org.example.Game", "Game", "/a/game.desktop"};
    // Reads the persisted setup flag from the defaults fake, treating an absent value as not
    // finished.
    const auto remembered = [&] {
        return defaults->boolean("mac.setup.app-selection-step-finished").value_or(false);
    };
    {
        testkit::UnwritableFolder unwritable(home.stateFolder());
        if (!unwritable.made())
            GTEST_SKIP() << unwritable.whyNotMade();
        // The add fails to save, so the model's flag, the setup status and the stored flag all
        // stay unset.
        model->addMacApplicationTargets({game});
        ASSERT_TRUE(model->targetStoreError());
        EXPECT_FALSE(model->appSelectionStepFinished());
        EXPECT_FALSE(model->setupStatus().appSelectionStepFinished);
        EXPECT_FALSE(remembered());
    }
    // Game is already in memory and is reported as a duplicate, but the save that follows now
    // succeeds, and that save finishes the step.
    model->addMacApplicationTargets({game});
    EXPECT_EQ(model->applicationSelectionMessage(),
              std::string("追加済みのアプリ 1件は変更していません。"));
    EXPECT_FALSE(model->targetStoreError());
    EXPECT_TRUE(model->appSelectionStepFinished());
    EXPECT_TRUE(remembered());
    EXPECT_EQ(MacTargetStore::load(), model->targets());
}

// A save that follows no change of the user's (at start, after the iPhone's list) loses nothing:
// its text says what is in the way and that a change made now would be lost. Once a change of the
// user's cannot be saved, the text says that it will be lost, until a save succeeds.
TEST_F(ModelTest, AFailedSaveSaysAChangeIsLostOnlyWhileTheListHoldsOne) {
    // A stored synced list is applied when the model starts, so the model's first save comes
    // before any change of the user's.
    SyncedTargetList list;
    list.version = 1;
    list.webTargets.push_back(
        {"sync-a", "a.example", "A", true, std::nullopt, DefaultLockPolicy::defaultFree()});
    SyncedTargetStateStore::save(list);
    // Held in an optional so the test can end the unwritable state with reset and begin it again
    // with emplace.
    std::optional<testkit::UnwritableFolder> unwritable(std::in_place, home.stateFolder());
    if (!unwritable->made())
        GTEST_SKIP() << unwritable->whyNotMade();
    const std::string why = "「" + MacTargetStore::filePath().string() +
                            "」に保存できませんでした。フォルダー「" + home.stateFolder().string() +
                            "」に書き込めません。フォルダーの権限を確認してください。";
    // The two wordings differ only in their opening sentence: one for a failure with no unsaved
    // change of the user's, one for a failure after such a change; both end with the same reason.
    const std::string nothingLost =
        "ロック対象を保存できません。"
        "このまま変更すると、その変更はPellorimを終了したときに失われます。" +
        why;
    const std::string changeLost =
        "ロック対象の変更を保存できませんでした。Pellorimを終了すると、この変更は失われます。" +
        why;

    auto model = makeModel();
    // The save made at start has already failed, and it uses the wording for nothing lost.
    EXPECT_EQ(model->targetStoreError(), nothingLost);
    int announced = 0;
    QObject::connect(model.get(), &MacAppModel::targetSaveFailed, [&] { ++announced; });
    model->refreshPairingStatus();  // reloading the link applies the stored list again
    EXPECT_EQ(model->targetStoreError(), nothingLost);
    // Saves that follow no change of the user's are not announced.
    EXPECT_EQ(announced, 0);

    model->addMacApplicationTargets({{"org.example.Game", "Game", "/a/game.desktop"}});
    // The first failed user change switches the wording and is announced.
    EXPECT_EQ(model->targetStoreError(), changeLost);
    EXPECT_EQ(announced, 1);
    // The added application is still only in memory.
    model->refreshPairingStatus();
    // Re-applying the synced list keeps the changeLost wording, since the added application is
    // still unsaved.
    EXPECT_EQ(model->targetStoreError(), changeLost);

    // Writable again, the refresh's save succeeds and clears the error; made unwritable again with
    // no pending change, the nothing-lost wording returns.
    unwritable.reset();
    model->refreshPairingStatus();
    EXPECT_FALSE(model->targetStoreError());
    unwritable.emplace(home.stateFolder());
    model->refreshPairingStatus();
    EXPECT_EQ(model->targetStoreError(), nothingLost);
}

// "web-x" is not an application target, so setMacAppTargetEnabled ignores it and writes nothing,
// which the still-missing file shows.
TEST_F(ModelTest, EnablingTouchesOnlyApplicationTargets) {
    auto model = makeModel();
    model->addMacApplicationTargets({{"org.example.Game", "Game", "/a/game.desktop"}});
    const auto written = std::filesystem::last_write_time(MacTargetStore::filePath());
    // Deleting the file first makes any save visible, because a write would create it again.
    std::filesystem::remove(MacTargetStore::filePath());
    model->setMacAppTargetEnabled("web-x", false);
    EXPECT_FALSE(files::exists(MacTargetStore::filePath()));
    EXPECT_TRUE(model->targets()[0].enabled);
    // The application is the third target, after the two defaults; it is disabled both in memory
    // and on disk.
    model->setMacAppTargetEnabled("mac-app:org.example.Game", false);
    EXPECT_FALSE(model->targets()[2].enabled);
    EXPECT_FALSE(MacTargetStore::load()[2].enabled);
    (void)written;
}

TEST_F(ModelTest, RemovingAnApplicationEndsItsWindowClosesItsPanelAndWithdrawsItsWarning) {
    auto model = makeModel();
    model->addMacApplicationTargets({{"org.example.Game", "Game", "/a/game.desktop"}});
    const MacLockTarget game = model->targets()[2];
    // Opens an allow window of an hour and shows a locked panel for the application, so the
    // removal has a window, a panel and a scheduled warning to undo.
    model->applyApproval(game.id, systemClock().now().addingSeconds(3600), std::nullopt);
    model->setOverlay(LockOverlayState{game, LockOverlayState::Status::locked()});
    const auto revision = model->authorizationRevision();
    // Forgets earlier removals so that only the withdrawal caused by this removal is compared
    // below.
    userNotifications->removed.clear();

    model->removeMacAppTarget("web-x");  // not an application: nothing happens
    EXPECT_EQ(model->targets().size(), 3u);

    model->removeMacAppTarget(game.id);
    EXPECT_EQ(model->targets().size(), 2u);
    EXPECT_FALSE(model->overlay());
    // Removal ends the window and raises authorizationRevision by exactly one.
    EXPECT_EQ(model->authorizationRevision(), revision + 1);
    EXPECT_FALSE(model->allowUntil(game.id));
    EXPECT_EQ(AllowWindowStateStore::load(systemClock().now()).count(game.id), 0u);
    // The withdrawn notification's identifier is the unlock-warning prefix followed by the
    // target's id.
    EXPECT_EQ(userNotifications->removed,
              std::vector<std::string>{"quorvel.mac.unlock-warning." + game.id});
    EXPECT_EQ(MacTargetStore::load().size(), 2u);
    drainLoop();
}

}  // namespace
}  // namespace quorvel::modeltest
