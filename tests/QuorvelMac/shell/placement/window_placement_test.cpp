// Where the application's windows lie under openbox on a wide screen of a laptop's height, above
// a task bar, with the main window moved low to the right as a user leaves it. A window manager
// places a window once, by the size it is mapped with, and does not follow a window that grows
// afterwards: each window is mapped at the size it keeps, and its whole frame lies inside the
// screen's available area at every showing and after it grew while shown.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

#include "QuorvelMac/shell/main_window_app_fixture.hpp"
#include "QuorvelMac/ui/settings/settings_window.hpp"
#include "testkit/qt_wait.hpp"

namespace quorvel {
namespace {

using namespace shelltest;

// The sizes that the window system reported for a native window; it goes with the window.
class ReportedSizes : public QObject {
public:
    explicit ReportedSizes(QWindow* window) : QObject(window) { window->installEventFilter(this); }
    bool reported(QSize size) const {
        return std::find(sizes_.begin(), sizes_.end(), size) != sizes_.end();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            sizes_.push_back(static_cast<QResizeEvent*>(event)->size());
        return false;
    }

private:
    std::vector<QSize> sizes_;
};

class WindowPlacementTest : public MainWindowAppTest {
protected:
    void SetUp() override {
        openbox = testkit::WindowManagerSession::openbox(x11);
        ASSERT_TRUE(openbox) << "openbox did not start";
        // A task bar along the bottom keeps its strip to itself: the available area ends above it.
        panel = testkit::TrayerPanel::start(
            x11, {"--edge", "bottom", "--height", "40", "--SetPartialStrut", "true"});
        ASSERT_TRUE(panel) << "trayer did not start";
        const QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_TRUE(runLoopUntil([&] {
            return screen->availableGeometry().height() == screen->geometry().height() - 40;
        })) << "the panel's strip never left the available area";
        startApp();
        // The gear under the sidebar opens the tray icon's own menu.
        trayMenu.reset(views.makeTrayMenu(app->model(), [this] { app->showMainWindow(); }));
    }

    static xcb_window_t idOf(QWidget* window) { return static_cast<xcb_window_t>(window->winId()); }

    // The window manager's frame around the window, as the X server has it now.
    QRect frameOf(QWidget* window) {
        const auto client = x11.rootRect(idOf(window));
        // Left, right, top and bottom, in that order.
        const auto extents = x11.frameExtentsRect(idOf(window));
        if (!client || !extents)
            return {};
        return {client->x - extents->x, client->y - extents->width,
                client->width + extents->x + extents->y,
                client->height + extents->width + extents->height};
    }

    // Returns once every request this process and openbox made so far has been carried out.
    void settle(const std::string& what) {
        qtRoundTrip();
        ASSERT_TRUE(x11.windowManagerRoundTrip()) << what;
    }

    void expectWhollyAvailable(QWidget* window, const std::string& what) {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect frame = frameOf(window);
        EXPECT_TRUE(area.contains(frame))
            << what << ": its frame at " << frame.x() << "," << frame.y() << " " << frame.width()
            << "x" << frame.height() << " reaches past the available " << area.width() << "x"
            << area.height();
    }

    // Shows the window through `show` and checks it once openbox has placed it and the program
    // has seen it shown there: its size is still the one it was mapped with, and its whole frame
    // lies inside the available area.
    void expectShownWhole(const std::function<QWidget*()>& show, const std::string& what) {
        QWidget* window = show();
        ASSERT_NE(window, nullptr) << what;
        // Nothing has run since the map request: the size openbox is given to place.
        const QSize mapped = window->size();
        ASSERT_TRUE(runLoopUntil([&] {
            return x11.managedAndShown(idOf(window)) && window->windowHandle()->isExposed();
        })) << what
            << ": openbox never showed it";
        testkit::drainLoop();
        settle(what);
        EXPECT_EQ(window->size(), mapped) << what << ": its size changed after it was mapped";
        expectWhollyAvailable(window, what);
    }

    QWidget* openSettingsFromMenu() {
        for (QAction* action : trayMenu->actions()) {
            if (action->text() == "設定…")
                action->trigger();
        }
        return views.settingsWindow();
    }

    // As the user does with the title bar's close button.
    void closeThroughWindowManager(QWidget* window) {
        x11.askToClose(idOf(window));
        ASSERT_TRUE(runLoopUntil([&] { return !window->isVisible(); }));
    }

    // As the user dragging it: puts the frame's bottom-right corner on the available area's.
    void dragToBottomRight(QWidget* window) {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect before = frameOf(window);
        const QPoint corner(area.right() + 1 - before.width(), area.bottom() + 1 - before.height());
        x11.requestFrameMove(idOf(window), corner.x(), corner.y());
        ASSERT_TRUE(runLoopUntil([&] { return frameOf(window).topLeft() == corner; }))
            << "openbox never moved the window";
        testkit::drainLoop();
        settle("moved window");
    }

    std::unique_ptr<testkit::WindowManagerSession> openbox;
    std::unique_ptr<testkit::TrayerPanel> panel;
    std::unique_ptr<QMenu> trayMenu;
};

// The menu's "設定…" (the gear's and the tray icon's menu are one) opens the settings window again
// and again beside the main window low on the right; then, dragged down onto the task bar's edge,
// the window grows by the red text of a failed change, and opens again whole, without the text of
// an attempt that no longer stands.
TEST_F(WindowPlacementTest, WholeFramesStayInsideTheAvailableArea) {
    expectShownWhole(
        [&] {
            app->showMainWindow();
            return app->mainWindow();
        },
        "main window");
    dragToBottomRight(app->mainWindow());
    expectWhollyAvailable(app->mainWindow(), "main window low on the right");

    for (int opening = 1; opening <= 3; ++opening) {
        expectShownWhole([&] { return openSettingsFromMenu(); },
                         "settings window, opening " + std::to_string(opening));
        closeThroughWindowManager(views.settingsWindow());
    }

    ui::SettingsWindow* settings = views.settingsWindow();
    expectShownWhole([&] { return openSettingsFromMenu(); }, "settings window to be dragged");
    dragToBottomRight(settings);
    const auto* sizes = new ReportedSizes(settings->windowHandle());
    // The autostart folder cannot be made: a file stands where it would be.
    std::filesystem::create_directories(home.configHome());
    std::ofstream(home.configHome() / "autostart") << "not a folder";
    const int before = settings->height();
    settings->loginItemSwitch()->click();
    ASSERT_TRUE(settings->errorLabel()->isVisible());
    ASSERT_TRUE(runLoopUntil([&] { return settings->height() > before; }))
        << "the red text did not grow the window";
    ASSERT_TRUE(runLoopUntil([&] { return sizes->reported(settings->size()); }))
        << "the window system never reported the grown size";
    settle("grown settings window");
    expectWhollyAvailable(settings, "settings window grown on the task bar's edge");

    closeThroughWindowManager(settings);
    expectShownWhole([&] { return openSettingsFromMenu(); }, "settings window opened again");
    EXPECT_FALSE(settings->errorLabel()->isVisible());
}

// The main window dragged down onto the task bar's edge, then grown while shown as the program
// makes it larger: the window manager keeps its corner where it was, which would leave its frame
// reaching over the task bar.
TEST_F(WindowPlacementTest, TheMainWindowGrownOnTheTaskBarsEdgeStaysInsideTheAvailableArea) {
    expectShownWhole(
        [&] {
            app->showMainWindow();
            return app->mainWindow();
        },
        "main window");
    QWidget* window = app->mainWindow();
    dragToBottomRight(window);
    const auto* sizes = new ReportedSizes(window->windowHandle());
    window->resize(window->size() + QSize(60, 40));
    ASSERT_TRUE(runLoopUntil([&] { return sizes->reported(window->size()); }))
        << "the window system never reported the grown size";
    settle("grown main window");
    expectWhollyAvailable(window, "main window grown on the task bar's edge");
}

}  // namespace
}  // namespace quorvel
