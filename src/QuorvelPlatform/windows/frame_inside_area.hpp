#pragma once

// Bringing a top-level window's whole frame (the window grown by the window manager's
// _NET_FRAME_EXTENTS) inside an area of the screen, such as the work area that panels leave.
// A window manager places a window once, by the size it is mapped with, and does not follow a
// window that grows afterwards; some place windows partly off the screen. The window is moved
// by the least that brings its frame inside, as the window manager then shows it.
#include <xcb/xcb.h>

#include "QuorvelPlatform/windows/panel_placement.hpp"

namespace quorvel::windows {

struct PixelShift {
    int dx = 0, dy = 0;
    friend bool operator==(const PixelShift&, const PixelShift&) = default;
};

// How far `frame` must move (right and down; negative: left and up) to lie inside `area`, as
// little as it can. On a side where the frame is larger than the area, its top or left edge
// comes to the area's, so that the title bar and the window's start stay reachable.
PixelShift shiftInto(const PixelGeometry& frame, const PixelGeometry& area);

// Asks the window manager to move the top-level `window` by the shift that brings its whole
// frame, as it lies now, inside `area` (root pixels), and flushes. Nothing when the frame lies
// there already or the window is gone. Returns whether it asked for a move.
bool moveFrameInside(xcb_connection_t* connection, xcb_window_t window, const PixelGeometry& area);

}  // namespace quorvel::windows
