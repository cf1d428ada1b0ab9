#pragma once

// Reading a window property whose values are 32-bit (CARDINAL, WINDOW, ATOM, the size hints).
#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace quorvel::windows {

// The values of the property that `cookie` asked for; none when the property is missing, is not
// of 32-bit values, or the window is gone.
std::vector<std::uint32_t> cardinalProperty(xcb_connection_t* c, xcb_get_property_cookie_t cookie);

}  // namespace quorvel::windows
