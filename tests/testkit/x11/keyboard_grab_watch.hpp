#pragma once

// Sees, on an X connection of its own, a grab take the keyboard from the window that has the focus
// when the watch begins, as a menu that a program opens over another program's window takes it:
// the X server tells that window that the focus left it for a grab. Keys typed after that reach
// the grabber; keys typed before it reach the window with the focus.
#include <xcb/xcb.h>

namespace quorvel::testkit {

class KeyboardGrabWatch {
public:
    // Watches from now on.
    KeyboardGrabWatch();
    ~KeyboardGrabWatch();
    KeyboardGrabWatch(const KeyboardGrabWatch&) = delete;
    KeyboardGrabWatch& operator=(const KeyboardGrabWatch&) = delete;

    // Whether a grab has taken the keyboard since the watch began.
    bool taken();

private:
    xcb_connection_t* c_;
    bool taken_ = false;
};

}  // namespace quorvel::testkit
