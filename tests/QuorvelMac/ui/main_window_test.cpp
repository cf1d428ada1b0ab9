// The main window and the settings window as a person handles them: the sidebar's selection
// cleared by Ctrl+click, its divider dragged, the window closed and opened again.
#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QSplitter>
#include <filesystem>
#include <optional>
#include <string>

#include "QuorvelMac/model/failure_texts.hpp"
#include "QuorvelMac/ui/navigation/sidebar_selection.hpp"
#include "QuorvelMac/ui/settings/settings_window.hpp"
#include "QuorvelMac/ui/user_interface.hpp"
#include "QuorvelMac/ui/window/main_window.hpp"
#include "shown_texts.hpp"
#include "testkit/odd_files.hpp"
#include "ui_fixture.hpp"

namespace quorvel::ui {
namespace {

using testing::settle;

class MainWindowTest : public testing::UiTest {
protected:
    // Sends a left-button press then a release, each handled at once through sendEvent, so the
    // whole click is done when this returns. The press reports the button as held and the release
    // reports none held, as a real click does; the global point is mapped from the widget so both
    // positions agree.
    static void click(QWidget* target, QPoint at, Qt::KeyboardModifiers modifiers) {
        const QPointF point(at);
        const QPointF global(target->mapToGlobal(at));
        QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton,
                          modifiers);
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton,
                            modifiers);
        QApplication::sendEvent(target, &release);
    }
    static void clickRow(QListWidget* list, int row, Qt::KeyboardModifiers modifiers) {
        // Item views take mouse input on their viewport, so the row's visual rectangle, already in
        // viewport coordinates, gives the point. The row must be laid out, hence settle() after
        // show().
        click(list->viewport(), list->visualItemRect(list->item(row)).center(), modifiers);
    }
};

TEST_F(MainWindowTest, CtrlClickOnTheSelectedRowShowsTheOverview) {
    auto model = makeUiModel();
    MainWindow window(*model, controller, services);
    window.show();
    settle();
    clickRow(window.sidebar(), 3, Qt::NoModifier);
    ASSERT_EQ(window.selection().value(), SidebarItem::pairing);
    ASSERT_EQ(window.shownPane(), window.pane(SidebarItem::pairing));

    // A Ctrl+click on the row already selected clears the selection; with nothing selected the
    // window shows the overview pane and its title instead of keeping the pairing pane.
    clickRow(window.sidebar(), 3, Qt::ControlModifier);
    EXPECT_TRUE(window.sidebar()->selectedItems().isEmpty());
    EXPECT_EQ(window.selection().value(), std::nullopt);
    EXPECT_EQ(window.shownPane(), window.pane(SidebarItem::overview));
    EXPECT_EQ(window.windowTitle(), "概要");

    // A plain click still selects normally afterwards: row 1 is the targets pane.
    clickRow(window.sidebar(), 1, Qt::NoModifier);
    EXPECT_EQ(window.shownPane(), window.pane(SidebarItem::targets));
    EXPECT_EQ(window.windowTitle(), "ロック対象");
}

TEST_F(MainWindowTest, SidebarKeepsItsWidthWhenDraggedNarrow) {
    auto model = makeUiModel();
    MainWindow window(*model, controller, services);
    window.show();
    settle();
    auto* split = window.findChild<QSplitter*>();
    ASSERT_NE(split, nullptr);
    QWidget* side = split->widget(0);
    // Handle 0 of a QSplitter is never shown; handle 1 is the divider between the sidebar and the
    // pane.
    QSplitterHandle* handle = split->handle(1);
    // Drag the divider to the window's left edge.
    const QPoint grip = handle->rect().center();
    const QPointF start(grip);
    QMouseEvent press(QEvent::MouseButtonPress, start, handle->mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    // Turns the window's left edge into handle coordinates: with the grip at x 3 in a handle at
    // window x 220, mapTo gives 223 and the end x is 3 - 223 = -220, which lies at window x 0.
    const QPointF end(grip.x() - handle->mapTo(&window, grip).x(), grip.y());
    // The move reports the left button as held, so the splitter handles it as a drag.
    QMouseEvent move(QEvent::MouseMove, end, handle->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, end, handle->mapToGlobal(end), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
    settle();
    // Collapsed, the splitter would give the sidebar no room at all (its widget keeps its
    // minimum width, drawn under the pane).
    EXPECT_EQ(split->sizes().value(0), 180);
    // The divider stays right of the sidebar's 180 pixels, so the pane does not cover the sidebar.
    EXPECT_GE(handle->x(), 180);
    EXPECT_EQ(side->width(), 180);
}

// The targets row asks for the user while the targets cannot be saved, whatever the permission
// says, and no longer once a save succeeds.
TEST_F(MainWindowTest, TheTargetsRowWarnsWhileTheTargetsCannotBeSaved) {
    // With the permission granted, the permission adds no warning to the targets row; any warning
    // seen comes from the failed save alone.
    accessibility->trusted = true;
    auto model = makeUiModel();
    MainWindow window(*model, controller, services);
    window.show();
    settle();
    ASSERT_FALSE(window.sidebarShowsWarning(SidebarItem::targets));
    {
        testkit::UnwritableFolder unwritable(home.stateFolder());
        if (!unwritable.made())
            GTEST_SKIP() << unwritable.whyNotMade();
        model->addMacApplicationTargets({{"org.example.Game", "Game", "/a/game.desktop"}});
        settle();
        ASSERT_TRUE(model->targetStoreError());
        EXPECT_TRUE(window.sidebarShowsWarning(SidebarItem::targets));
        // The warning is in the row's accessible text too, not only drawn.
        EXPECT_EQ(window.sidebar()->item(1)->data(Qt::AccessibleTextRole).toString(),
                  "ロック対象（要対応）");
    }
    // This change saves the targets again; the folder is writable once the block has ended, so the
    // save succeeds and the warning must go.
    model->setMacAppTargetEnabled("mac-app:org.example.Game", false);
    settle();
    EXPECT_FALSE(window.sidebarShowsWarning(SidebarItem::targets));
}

// A data folder that cannot be made, as a new user may meet it: every pane that tells of it
// names the folder, what keeps it from being made and what to do, and the Bluetooth row says that
// the link's status cannot be kept there instead of waiting for it for ever.
TEST_F(MainWindowTest, ADataFolderThatCannotBeMadeIsNamedWithWhatKeepsIt) {
    accessibility->trusted = true;
    const auto data = home.dataHome();
    const auto folder = home.stateFolder();
    // Every expected sentence opens with this folder failure; each case then adds its own cause.
    const std::string cannotMake = "フォルダー「" + folder.string() + "」を作成できません。";
    struct Case {
        const char* what;
        bool fileInItsPlace;  // else the data folder takes no new entry
        std::string why;
    };
    const Case cases[] = {
        {"the data folder takes no new entry", false,
         cannotMake + "フォルダー「" + data.string() +
             "」に書き込めません。フォルダーの権限を確認してください。"},
        {"a file in the data folder's place", true,
         cannotMake + "「" + data.string() +
             "」はフォルダーではなくファイルです。別の場所へ移してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty home, so the previous case's file or permissions do not
        // carry over.
        std::filesystem::remove_all(home.root());
        std::filesystem::create_directories(home.root());
        // Held in an optional so only the case that needs it makes the folder unwritable, and it
        // stays so until the iteration ends, covering the model's save.
        std::optional<testkit::UnwritableFolder> unwritable;
        if (c.fileInItsPlace) {
            testkit::writeFile(data, "not a folder");
        } else {
            std::filesystem::create_directories(data);
            unwritable.emplace(data);
            if (!unwritable->made())
                GTEST_SKIP() << unwritable->whyNotMade();
        }
        auto model = makeUiModel();
        MainWindow window(*model, controller, services);
        window.show();
        model->addMacApplicationTargets({{"org.example.Game", "Game", "/a/game.desktop"}});
        settle();

        // The sentence expected on the overview and targets panes: the not-saved lead, the targets
        // file's path in the state folder, then the case's cause.
        const std::string notSaved = std::string(failureTexts::targetsNotSaved) + "「" +
                                     (folder / "mac-targets.json").string() +
                                     "」に保存できませんでした。" + c.why;
        const std::string bluetoothRow =
            "iPhone接続状態を確認できません。Bluetooth連携が状態を保存できません。" + c.why;
        // Selects the pane, then looks for a shown text ending in the quoted text; since the
        // quotes close the shown text, only a text equal to it as a whole matches, not one that
        // merely contains it.
        const auto shows = [&](SidebarItem pane, const std::string& text) {
            window.selection().set(pane);
            settle();
            // Each shown text reads "<widget> \"<text>\"".
            const std::string quoted = "\"" + text + "\"";
            for (const testing::ShownText& shown : testing::shownTexts(window))
                if (shown.what.size() >= quoted.size() &&
                    shown.what.compare(shown.what.size() - quoted.size(), quoted.size(), quoted) ==
                        0)
                    return true;
            return false;
        };
        EXPECT_TRUE(shows(SidebarItem::overview, notSaved));
        EXPECT_TRUE(shows(SidebarItem::targets, notSaved));
        EXPECT_TRUE(shows(SidebarItem::pairing, bluetoothRow));
        // The waiting text must not be shown once the failure is known.
        EXPECT_FALSE(shows(SidebarItem::pairing, "iPhone接続状態を確認できません。準備中"));
    }
}

TEST_F(MainWindowTest, ReopenedWindowStartsAtTheOverview) {
    auto model = makeUiModel();
    MainWindow window(*model, controller, services);
    window.show();
    settle();
    // Leaves a pane other than the overview selected, so the reset after reopening can be seen.
    window.selection().set(SidebarItem::chrome);
    ASSERT_EQ(window.windowTitle(), "Chrome");
    // Closing then showing again must bring back the overview: selection, shown pane, sidebar row
    // 0 and title.
    window.close();
    window.show();
    settle();
    EXPECT_EQ(window.selection().value(), SidebarItem::overview);
    EXPECT_EQ(window.shownPane(), window.pane(SidebarItem::overview));
    EXPECT_EQ(window.sidebar()->currentRow(), 0);
    EXPECT_EQ(window.windowTitle(), "概要");
}

TEST_F(MainWindowTest, SettingsWindowIs520Wide) {
    auto model = makeUiModel();
    UserInterface views(services);
    views.showSettings(*model);
    settle();
    SettingsWindow* settings = views.settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->width(), 520);
    // Neither a wider nor a narrower resize changes it, so the width is held fixed rather than
    // only set at first.
    settings->resize(900, settings->height());
    EXPECT_EQ(settings->width(), 520);
    settings->resize(300, settings->height());
    EXPECT_EQ(settings->width(), 520);
}

}  // namespace
}  // namespace quorvel::ui
