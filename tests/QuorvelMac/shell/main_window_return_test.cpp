// Opening Pellorim again brings its main window back wherever the user left it: minimised, on
// another virtual desktop, or both, or closed there. Each way of opening it again does so: a later
// start (what a desktop launcher does), a click on the tray icon, and the tray icon's menu's
// "Pellorimを開く". Each restores the window, puts it on the desktop shown and makes it the active
// window, under a real window manager (openbox) with a real tray (trayer), while another
// application's window is in front. The tray icon is clicked and its menu driven with the real
// pointer and keyboard; what QuorvelMac takes for its active window is read from it as a screen
// reader reads it (AT-SPI).
#include <X11/keysym.h>

#include <QGuiApplication>
#include <QScreen>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/accessibility_tree.hpp"
#include "desktop/xtest_input.hpp"
#include "journey/main_window_front.hpp"
#include "program_window.hpp"
#include "testkit/accessibility_bus.hpp"
#include "testkit/x11/activation_requests.hpp"
#include "testkit/x11/keyboard_grab_watch.hpp"

namespace quorvel::shelltest {
namespace {

class MainWindowReturnTest : public ProgramUnderWindowManagerTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ProgramUnderWindowManagerTest::SetUp());
        ASSERT_TRUE(accessibility.waitUntilServing()) << "the accessibility bus did not start";
        trayer = testkit::TrayerPanel::darkTopBar(x11);
        ASSERT_TRUE(trayer) << "trayer did not start";
    }

    // Starts QuorvelMac with its windows in the accessibility tree.
    void startReadable() {
        ASSERT_NO_FATAL_FAILURE(startFirst(QProcess::ForwardedChannels, [](auto& environment) {
            environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        }));
        tree = std::make_unique<testing::AccessibilityTree>();
        ASSERT_TRUE(runLoopUntil([&] {
            return (application = tree->application(firstPid())).has_value();
        })) << "QuorvelMac did not show in the accessibility tree";
    }

    // Whether QuorvelMac has taken in that the window manager gave one of its windows the focus.
    bool takesItselfForActive() {
        return journeytest::takesItsWindowForActive(*tree, *application);
    }

    // Clicks QuorvelMac's icon with the pointer's `button` once the tray holds it on the screen,
    // then moves the pointer off it, so that no tool tip of the icon's comes up meanwhile.
    void clickTrayIcon(std::uint8_t button) {
        std::vector<xcb_window_t> icons;
        ASSERT_TRUE(runLoopUntil([&] {
            icons = x11.embeddedWindowsOf(firstPid());
            return icons.size() == 1;
        })) << "the tray shows no icon of QuorvelMac";
        const auto icon = x11.rootRect(icons.front());
        ASSERT_TRUE(icon);
        pointer.click(icon->x + icon->width / 2, icon->y + icon->height / 2, button);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        pointer.moveTo(screen.right(), screen.bottom());
    }

    // The tray icon's menu, opened with the right button; "Pellorimを開く" chosen with keys, up
    // from the bottom past "終了" and "設定…", once the menu holds the keyboard: until then, keys
    // reach the window in front.
    void chooseOpenFromTrayMenu() {
        testkit::KeyboardGrabWatch keyboard;
        ASSERT_NO_FATAL_FAILURE(clickTrayIcon(XCB_BUTTON_INDEX_3));
        ASSERT_TRUE(runLoopUntil([&] { return menuShown() && keyboard.taken(); }))
            << "the tray icon's menu did not open with the keyboard";
        for (int i = 0; i < 3; ++i)
            pointer.key(XK_Up);
        pointer.key(XK_Return);
    }

    // Whether a window of QuorvelMac that no window manager manages (a menu) is on the screen.
    bool menuShown() {
        for (const auto& top : x11.mappedTopLevels()) {
            if (top.overrideRedirect && x11.processOf(top.window) == firstPid())
                return true;
        }
        return false;
    }

    pid_t firstPid() const { return static_cast<pid_t>(first.processId()); }

    testkit::AccessibilityBus accessibility;
    std::unique_ptr<testing::AccessibilityTree> tree;
    std::optional<testing::AccessibilityTree::Node> application;
    std::unique_ptr<testkit::TrayerPanel> trayer;
    testing::XTestInput pointer;
};

TEST_F(MainWindowReturnTest, EachWayOfOpeningAgainBringsBackAMinimisedWindowAndOneElsewhere) {
    const auto desktops = x11.desktopCount();
    ASSERT_TRUE(desktops && *desktops >= 3) << "openbox announces fewer than three desktops";
    // Another application's window, shown on every desktop: in front when the user asks.
    testkit::TestWindow editor("editor", "Editor", testkit::PixelRect{80, 80, 400, 300});
    ASSERT_TRUE(runLoopUntil([&] { return x11.managedAndShown(editor.id()); }));
    x11.requestDesktopOf(editor.id(), 0xFFFFFFFF);
    // Each showing of the window ends with Qt's request to activate it, which comes once Qt has
    // learnt that the window is mapped: later than the window manager shows it on a busy machine.
    // Minimised before that request, the window would be brought back by it, so every case
    // begins once the request of the showing before it has come.
    testkit::ActivationRequests activations;
    ASSERT_NO_FATAL_FAILURE(startReadable());
    ASSERT_TRUE(runLoopUntil([&] { return activations.askedFor(*mainWindow); }))
        << "QuorvelMac did not ask for its new window to be activated";

    struct Route {
        const char* what;
        std::function<void()> open;
    };
    const Route routes[] = {
        {"a later start",
         [&] { ASSERT_TRUE(startAgain()) << "the later start did not hand over"; }},
        {"the tray icon", [&] { clickTrayIcon(XCB_BUTTON_INDEX_1); }},
        {"the tray icon's menu", [&] { chooseOpenFromTrayMenu(); }},
    };
    enum class Left { open, minimised, closed };
    struct Case {
        const char* what;
        Left left;
        bool otherDesktop;  // the user went on to another desktop
    };
    const Case cases[] = {
        {"minimised", Left::minimised, false},
        {"on another desktop", Left::open, true},
        {"minimised on another desktop", Left::minimised, true},
        {"closed on another desktop", Left::closed, true},
    };
    // Qt takes a press of the same button on the same spot within its double-click time for a
    // double click, and the test goes faster than a hand: between two left clicks on the tray icon
    // comes the menu's right click.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Route& route : routes) {
            SCOPED_TRACE(route.what);
            const xcb_window_t window = *mainWindow;
            // The user turns to the editor once QuorvelMac has taken in that its window is in
            // front, and goes on once it has taken in that it no longer is: Qt learns that it
            // lost the focus a moment after the X server tells it, and then closes whatever
            // menu it has opened meanwhile.
            ASSERT_TRUE(runLoopUntil([&] { return takesItselfForActive(); }))
                << "QuorvelMac did not take in that its window is in front";
            x11.requestActivation(editor.id());
            ASSERT_TRUE(runLoopUntil([&] { return !takesItselfForActive(); }))
                << "QuorvelMac did not take in that the editor is in front";
            if (c.left == Left::minimised) {
                x11.requestIconify(window);
                ASSERT_TRUE(runLoopUntil([&] { return x11.hiddenState(window); }));
            } else if (c.left == Left::closed) {
                x11.askToClose(window);
            }
            if (c.otherDesktop) {
                const std::uint32_t next = (x11.currentDesktop().value_or(0) + 1) % *desktops;
                x11.requestDesktop(next);
                ASSERT_TRUE(runLoopUntil([&] { return x11.currentDesktop() == next; }));
            }
            ASSERT_TRUE(runLoopUntil([&] {
                return !x11.viewable(window) && x11.active() != window;
            })) << "viewable "
                << x11.viewable(window) << ", the active window is \"" << x11.title(x11.active())
                << "\"";

            activations.clear();
            ASSERT_NO_FATAL_FAILURE(route.open());
            // A closed window is made anew when it is shown again.
            xcb_window_t shown = XCB_WINDOW_NONE;
            const auto back = [&] {
                mainWindow = windowOf(firstPid());
                shown = mainWindow.value_or(XCB_WINDOW_NONE);
                return x11.viewable(shown) && !x11.hiddenState(shown) &&
                       x11.desktopOf(shown) == x11.currentDesktop() && x11.active() == shown;
            };
            ASSERT_TRUE(runLoopUntil(back))
                << "viewable " << x11.viewable(shown) << ", minimised " << x11.hiddenState(shown)
                << ", on desktop " << x11.desktopOf(shown).value_or(-1) << " of "
                << x11.currentDesktop().value_or(-1) << ", the active window is \""
                << x11.title(x11.active()) << "\"";
            ASSERT_TRUE(runLoopUntil([&] { return activations.askedFor(shown); }))
                << "QuorvelMac did not ask for the window it brought back to be activated";
        }
    }
}

}  // namespace
}  // namespace quorvel::shelltest
