/*
 * Moves a window to the desktop shown now: reads _NET_CURRENT_DESKTOP on the root of the setup's
 * first screen and the window's _NET_WM_DESKTOP, and only when both are known and differ, and the
 * window is not on all desktops, sends the window manager a _NET_WM_DESKTOP client message on the
 * root.
 */
#include "QuorvelPlatform/windows/move_to_current_desktop.hpp"

#include <cstdint>
#include <optional>

#include "QuorvelPlatform/windows/x11_atom.hpp"
#include "QuorvelPlatform/windows/x11_property.hpp"

namespace quorvel::windows {

namespace {

// The _NET_WM_DESKTOP value EWMH gives a window on every desktop.
constexpr std::uint32_t allDesktops = 0xFFFFFFFF;
// The source of a request that a pager or task bar makes for the user.
constexpr std::uint32_t sourcePager = 2;

// One 32-bit value, or none when the property is missing, not 32-bit or of another length.
std::optional<std::uint32_t> cardinal(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name) {
    const auto values =
        cardinalProperty(c, xcb_get_property(c, 0, window, name, XCB_ATOM_CARDINAL, 0, 1));
    return values.size() == 1 ? std::optional(values[0]) : std::nullopt;
}

}  // namespace

bool moveToCurrentDesktop(xcb_connection_t* connection, xcb_window_t window) {
    if (!connection || window == XCB_WINDOW_NONE)
        return false;
    // The root of the first screen the server lists.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t windowDesktop = internAtom(connection, "_NET_WM_DESKTOP");
    const xcb_atom_t currentDesktop = internAtom(connection, "_NET_CURRENT_DESKTOP");
    if (windowDesktop == XCB_ATOM_NONE || currentDesktop == XCB_ATOM_NONE)
        return false;
    const auto shown = cardinal(connection, root, currentDesktop);
    const auto on = cardinal(connection, window, windowDesktop);
    // Example: desktop 2 shown and window on 0: a move to 2 is sent; window on 2 or on
    // allDesktops: nothing.
    if (!shown || !on || *on == *shown || *on == allDesktops)
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = windowDesktop;
    event.data.data32[0] = *shown;
    // The other data slots stay zero from the value-initialised event.
    event.data.data32[1] = sourcePager;
    // Not propagated, sent to the root with the substructure masks, the way a window manager takes
    // client messages meant for it.
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
    return true;
}

}  // namespace quorvel::windows
