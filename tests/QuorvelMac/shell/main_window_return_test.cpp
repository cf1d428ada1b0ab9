// Opening Pellorim again brings its main window back wherever the user left it: minimised, on
// another virtual desktop, or both, or closed there. A later start (what a desktop launcher does,
// and what the tray icon and the menu's "Pellorimを開く" run as well) restores the window, puts it
// on the desktop shown and makes it the active window, under a real window manager (openbox), while
// another application's window is in front.
#include "program_window.hpp"
#include "testkit/x11/activation_requests.hpp"

namespace quorvel::shelltest {
namespace {

TEST_F(ProgramUnderWindowManagerTest, OpeningAgainBringsBackAMinimisedWindowAndOneElsewhere) {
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
    ASSERT_NO_FATAL_FAILURE(startFirst());
    ASSERT_TRUE(runLoopUntil([&] { return activations.askedFor(*mainWindow); }))
        << "QuorvelMac did not ask for its new window to be activated";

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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const xcb_window_t window = *mainWindow;
        // The user turns to the editor. Whether it is in front at once is not this test's
        // question: a QuorvelMac that has only just started may still take the focus the window
        // manager offered its new window, which X lets it do at any later time. What counts is
        // that its window is out of sight and not the active one before the later start.
        x11.requestActivation(editor.id());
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
        ASSERT_TRUE(runLoopUntil([&] { return !x11.viewable(window) && x11.active() != window; }))
            << "viewable " << x11.viewable(window) << ", the active window is \""
            << x11.title(x11.active()) << "\"";

        activations.clear();
        ASSERT_TRUE(startAgain()) << "the later start did not hand over";
        // A closed window is made anew when it is shown again.
        xcb_window_t shown = XCB_WINDOW_NONE;
        const auto back = [&] {
            mainWindow = windowOf(static_cast<pid_t>(first.processId()));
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

}  // namespace
}  // namespace quorvel::shelltest
