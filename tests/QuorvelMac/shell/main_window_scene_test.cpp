// The main window as the application shows it through its scene: titled by the shown pane from
// the first show, and back at the overview when opened again after a close.
#include "QuorvelMac/ui/navigation/sidebar_selection.hpp"
#include "QuorvelMac/ui/window/main_window.hpp"
#include "main_window_app_fixture.hpp"
#include "testkit/qt_wait.hpp"

namespace quorvel {
namespace {

using namespace shelltest;

class MainWindowSceneTest : public MainWindowAppTest {
protected:
    ui::MainWindow* window() const { return static_cast<ui::MainWindow*>(app->mainWindow()); }
};

TEST_F(MainWindowSceneTest, TitledByTheShownPaneAndReopenedAtTheOverview) {
    startApp();
    app->showMainWindow();
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->windowTitle(), "概要");
    EXPECT_EQ(window()->shownPane(), window()->pane(ui::SidebarItem::overview));

    window()->selection().set(ui::SidebarItem::pairing);
    EXPECT_EQ(window()->windowTitle(), "ペアリング");
    window()->close();
    testkit::drainLoop();
    app->showMainWindow();
    EXPECT_EQ(window()->shownPane(), window()->pane(ui::SidebarItem::overview));
    EXPECT_EQ(window()->windowTitle(), "概要");
}

}  // namespace
}  // namespace quorvel
