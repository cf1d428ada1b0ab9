// Where openbox puts the application's windows on a screen 1000 pixels high. A window manager
// places a window by the size it has when it is mapped: a window that grows after that keeps its
// place and may reach past the screen's edge. So each window is mapped at the size it keeps, and
// its whole frame lies on the screen where openbox put it.
#include <filesystem>
#include <fstream>

#include <QLabel>

#include "QuorvelMac/shell/main_window_app_fixture.hpp"
#include "QuorvelMac/ui/settings/settings_window.hpp"
#include "testkit/qt_wait.hpp"

namespace quorvel {
namespace {

using namespace shelltest;

class WindowPlacementTest : public MainWindowAppTest {
protected:
    // Shows the window through `show` and checks it once openbox has taken it in and every change
    // the program made on its own has reached the server and openbox: its size is still the one
    // it was mapped with, and its frame lies on the screen.
    void expectPlacedWhole(const std::function<QWidget*()>& show, const std::string& what) {
        QWidget* window = show();
        ASSERT_NE(window, nullptr) << what;
        // Nothing has run since the map request: the size openbox is given to place.
        const QSize mapped = window->size();
        const auto id = static_cast<xcb_window_t>(window->winId());
        ASSERT_TRUE(runLoopUntil([&] { return x11.managedAndShown(id); }))
            << what << ": openbox never showed it";
        testkit::drainLoop();
        qtRoundTrip();
        ASSERT_TRUE(x11.windowManagerRoundTrip()) << what;
        EXPECT_EQ(window->size(), mapped) << what << ": its size changed after it was mapped";

        const auto client = x11.rootRect(id);
        // Left, right, top and bottom, in that order.
        const auto extents = x11.frameExtentsRect(id);
        ASSERT_TRUE(client && extents) << what;
        const QRect frame(client->x - extents->x, client->y - extents->width,
                          client->width + extents->x + extents->y,
                          client->height + extents->width + extents->height);
        EXPECT_TRUE(QRect(0, 0, 1280, 1000).contains(frame))
            << what << ": its frame at " << frame.x() << "," << frame.y() << " " << frame.width()
            << "x" << frame.height() << " reaches past the 1280x1000 screen";
    }
};

// The main window, then the settings window beside it, then the settings window opened again
// after a failed change gave it a line more (its red text).
TEST_F(WindowPlacementTest, WindowsAreMappedAtTheirSizeAndLieWhollyOnTheScreen) {
    const auto openbox = testkit::WindowManagerSession::openbox(x11);
    ASSERT_TRUE(openbox) << "openbox did not start";
    startApp();
    expectPlacedWhole(
        [&] {
            app->showMainWindow();
            return app->mainWindow();
        },
        "main window");
    const auto showSettings = [&]() -> QWidget* {
        views.showSettings(app->model());
        return views.settingsWindow();
    };
    expectPlacedWhole(showSettings, "settings window");

    views.settingsWindow()->close();
    testkit::drainLoop();
    // The autostart folder cannot be made: a file stands where it would be.
    std::filesystem::create_directories(home.configHome());
    std::ofstream(home.configHome() / "autostart") << "not a folder";
    app->model().setLoginItemEnabled(true);
    ASSERT_TRUE(app->model().loginItemError().has_value());
    expectPlacedWhole(showSettings, "settings window with its failure");
    EXPECT_TRUE(views.settingsWindow()->errorLabel()->isVisible());
}

}  // namespace
}  // namespace quorvel
