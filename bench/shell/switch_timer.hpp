#pragma once

// Times the switches to a locked window, on an X connection of its own, as a task bar asks the
// window manager for them: from the moment the root's _NET_ACTIVE_WINDOW names the locked window
// to a cover window mapped at the covered rectangle on top of the stack. Used by one thread at a
// time; the program under measure may run in the process as long as its event loop turns.
#include <xcb/xcb.h>

#include <functional>

#include "testkit/x11/x11_harness.hpp"

namespace quorvel::bench {

class SwitchTimer {
public:
    // `coverRect` is where a cover over `locked` must be, in root coordinates.
    SwitchTimer(xcb_window_t locked, xcb_window_t other, testkit::PixelRect coverRect);

    // One switch: away to the other window until it is active and `cover` unmapped, then to the
    // locked one. Milliseconds from the property naming the locked window to `cover` over it;
    // throws std::runtime_error naming what did not come within the patience.
    double measure(xcb_window_t cover);

    void activate(xcb_window_t window) { x11_.requestActivation(window); }
    // `cover` mapped at the covered rectangle, the topmost child of the root.
    bool covers(xcb_window_t cover);
    // The other window active and `cover` not shown.
    bool isAway(xcb_window_t cover);

private:
    // Hands the events to `see` as they come until `holds` (looked at first and after each
    // event); false when it does not within the patience.
    bool awaitEvents(const std::function<void(const xcb_generic_event_t&)>& see,
                     const std::function<bool()>& holds);
    void dropPendingEvents();

    testkit::X11Harness x11_;
    xcb_window_t locked_;
    xcb_window_t other_;
    testkit::PixelRect coverRect_;
    xcb_atom_t activeAtom_;
};

}  // namespace quorvel::bench
