#pragma once

// Sees, on an X connection of its own, the requests that clients send the window manager to have
// a window activated (_NET_ACTIVE_WINDOW client messages to the root), as a pager watching the
// root sees them. Qt asks for a window's activation only once it has learnt that the window is
// mapped, which can be well after the window manager shows it: a test that minimises the window
// meanwhile has it brought back by that late request, so it waits for the request first.
#include <xcb/xcb.h>

#include <set>

namespace quorvel::testkit {

class ActivationRequests {
public:
    // Watches from now on.
    ActivationRequests();
    ~ActivationRequests();
    ActivationRequests(const ActivationRequests&) = delete;
    ActivationRequests& operator=(const ActivationRequests&) = delete;

    // Whether a request to activate `window` has come since the watch began or was last cleared.
    bool askedFor(xcb_window_t window);
    // Forgets every request made so far.
    void clear();

private:
    void readEvents();

    xcb_connection_t* c_;
    xcb_atom_t activeWindow_ = XCB_ATOM_NONE;
    std::set<xcb_window_t> asked_;
};

}  // namespace quorvel::testkit
