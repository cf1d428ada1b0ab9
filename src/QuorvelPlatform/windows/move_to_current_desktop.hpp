#pragma once

// Puts a window of ours on the virtual desktop shown now, by asking the window manager
// (a _NET_WM_DESKTOP message to the root, as a pager sends it). A window manager does not bring
// over a window on another desktop when its program asks for it to be activated (openbox only
// marks it as wanting attention), so a window the user opens again is first moved to where the
// user is. Nothing is asked where the window manager announces no desktops, where the window is
// on every desktop or on the one shown, or where either is unknown.
#include <xcb/xcb.h>

namespace quorvel::windows {

// Flushes what it asks; returns whether it asked.
bool moveToCurrentDesktop(xcb_connection_t* connection, xcb_window_t window);

}  // namespace quorvel::windows
