// A new user chooses an application in the setup checklist while the data folder takes no file.
// The running program keeps the step open, says beside its outcome that the choice was not saved
// and marks the sidebar's targets row; once the folder takes files again, choosing the same
// application saves it and finishes the setup. Read and pressed as a user would: the program's
// accessibility tree, the real pointer, the picker dialog of the program itself.
#include <functional>
#include <optional>

#include "QuorvelMac/model/mac_lock_target.hpp"
#include "journey_fixture.hpp"
#include "testkit/odd_files.hpp"

namespace quorvel::journeytest {
namespace {

using Node = testing::AccessibilityTree::Node;

class UnsavedTargetsJourney : public JourneyTest {
protected:
    // An object of the program with this role, whose name `named` accepts, on the screen.
    std::optional<Node> shown(const QString& role,
                              const std::function<bool(const QString&)>& named) {
        return tree->find(*appNode, [&](const Node& node) {
            return tree->role(node) == role && named(tree->name(node)) &&
                   !tree->extents(node).isEmpty();
        });
    }
    std::optional<Node> shown(const QString& role, const QString& name) {
        return shown(role, [&](const QString& text) { return text == name; });
    }

    // Clicks the object once it is on the screen.
    void press(const QString& role, const QString& name) {
        std::optional<Node> node;
        ASSERT_TRUE(runLoopUntil([&] { return (node = shown(role, name)).has_value(); }))
            << "no " << role.toStdString() << " \"" << name.toStdString() << "\" on the screen";
        const QRect at = tree->extents(*node);
        pointer.click(at.center().x(), at.center().y());
    }

    // Step 3's button, the application's row in the picker, and the picker's "追加".
    void chooseInTheChecklist(const QString& application) {
        press("push button", "アプリを選ぶ…");
        press("list item", application);
        press("push button", "追加");
    }
};

TEST_F(UnsavedTargetsJourney, AnApplicationThatCannotBeSavedLeavesTheSetupStepOpenAndSaysSo) {
    // No application is locked yet; the phone is paired and Accessibility is there: one step left.
    startApplication();
    ASSERT_FALSE(HasFatalFailure());
    const std::optional<Node> sidebar = findSidebar();
    ASSERT_TRUE(sidebar);
    const auto targetsRow = [&] { return tree->name(tree->children(*sidebar)[1]); };
    const QString oneStepLeft = "あと1ステップでロックを開始できます。";
    ASSERT_TRUE(runLoopUntil([&] { return shown("label", oneStepLeft).has_value(); }));
    EXPECT_EQ(targetsRow(), "ロック対象");

    std::optional<testkit::UnwritableFolder> unwritable(std::in_place, home.stateFolder());
    if (!unwritable->made())
        GTEST_SKIP() << unwritable->whyNotMade();
    // The program runs already: only a folder that holds for every process stops its save.
    if (!unwritable->holdsForRunningPrograms())
        GTEST_SKIP() << "the folder is kept unwritable only for the programs the test starts "
                        "from now on, and QuorvelMac runs already";
    chooseInTheChecklist("Editor");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(runLoopUntil([&] {
        return shown("label",
                     [](const QString& text) {
                         return text.startsWith("ロック対象の変更を保存できませんでした。");
                     })
            .has_value();
    })) << "the checklist does not say that the application was not saved";
    EXPECT_TRUE(shown("label", "1件のアプリを追加しました。"));
    EXPECT_TRUE(runLoopUntil([&] { return targetsRow() == "ロック対象（要対応）"; }))
        << "the sidebar's targets row is \"" << targetsRow().toStdString() << "\"";
    // The step is still open: its button is there and the headline counts it.
    EXPECT_TRUE(shown("label", oneStepLeft));
    EXPECT_TRUE(shown("push button", "アプリを選ぶ…"));

    unwritable.reset();
    chooseInTheChecklist("Editor");
    ASSERT_FALSE(HasFatalFailure());
    // Every required step done: the overview is the dashboard.
    EXPECT_TRUE(runLoopUntil([&] { return shown("label", "すべて正常です").has_value(); }))
        << "the setup did not finish once the application was saved";
    EXPECT_TRUE(runLoopUntil([&] { return targetsRow() == "ロック対象"; }))
        << "the sidebar's targets row is \"" << targetsRow().toStdString() << "\"";
    bool saved = false;
    for (const MacLockTarget& target : MacTargetStore::load())
        saved = saved || target.id == editorId;
    EXPECT_TRUE(saved) << "the targets file does not hold the editor";
}

}  // namespace
}  // namespace quorvel::journeytest
