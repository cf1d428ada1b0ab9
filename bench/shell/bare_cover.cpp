// The lock panel bench's baseline, what a bare xcb program does on the same trigger:
//
//   lock-panel-bare-cover X Y WIDTH HEIGHT LOCKED_WINDOW
//
// Prepares an override-redirect window at the rectangle, maps it on top of the stack whenever the
// root's _NET_ACTIVE_WINDOW names the locked window and unmaps it otherwise. Prints the window's
// id in decimal on one line once the X server sends it the property changes, then runs until its
// input ends.
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "QuorvelPlatform/windows/x11_atom.hpp"

namespace {

xcb_window_t activeWindow(xcb_connection_t* c, xcb_window_t root, xcb_atom_t active) {
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, active, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t window = XCB_WINDOW_NONE;
    if (reply && xcb_get_property_value_length(reply) == 4)
        window = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return window;
}

void cover(xcb_connection_t* c, xcb_window_t window, const std::uint32_t rect[4]) {
    const std::uint32_t place[] = {rect[0], rect[1], rect[2], rect[3], XCB_STACK_MODE_ABOVE};
    xcb_configure_window(c, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_STACK_MODE,
                         place);
    xcb_map_window(c, window);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT LOCKED_WINDOW\n", argv[0]);
        return 2;
    }
    std::uint32_t rect[4];
    for (int i = 0; i < 4; ++i)
        rect[i] = static_cast<std::uint32_t>(std::atoi(argv[1 + i]));
    const auto locked = static_cast<xcb_window_t>(std::strtoul(argv[5], nullptr, 10));

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "%s: no X display\n", argv[0]);
        xcb_disconnect(c);
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<int16_t>(rect[0]),
                      static_cast<int16_t>(rect[1]), static_cast<uint16_t>(rect[2]),
                      static_cast<uint16_t>(rect[3]), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    // The atom's lookup is a round trip: the server has carried out the requests above.
    const xcb_atom_t active = quorvel::windows::internAtom(c, "_NET_ACTIVE_WINDOW");
    std::printf("%u\n", window);
    std::fflush(stdout);

    pollfd fds[] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        while (auto* event = xcb_poll_for_event(c)) {
            const bool activeChanged =
                (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == active;
            std::free(event);
            if (!activeChanged)
                continue;
            if (activeWindow(c, screen->root, active) == locked)
                cover(c, window, rect);
            else
                xcb_unmap_window(c, window);
            xcb_flush(c);
        }
        if (xcb_connection_has_error(c))
            break;
        ::poll(fds, 2, -1);
        char byte;
        if ((fds[1].revents & (POLLIN | POLLHUP)) && ::read(STDIN_FILENO, &byte, 1) <= 0)
            break;
    }
    const bool broken = xcb_connection_has_error(c) != 0;
    xcb_disconnect(c);
    return broken ? 1 : 0;
}
