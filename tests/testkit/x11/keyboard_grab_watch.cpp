#include "testkit/x11/keyboard_grab_watch.hpp"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace quorvel::testkit {

KeyboardGrabWatch::KeyboardGrabWatch() : c_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(c_)) {
        xcb_disconnect(c_);
        throw std::runtime_error("no X display");
    }
    auto* focus = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
    xcb_window_t watched = focus ? focus->focus : xcb_window_t{XCB_WINDOW_NONE};
    std::free(focus);
    // Without a focus window, or with the focus following the pointer, the server tells the root.
    if (watched == XCB_WINDOW_NONE || watched == XCB_INPUT_FOCUS_POINTER_ROOT)
        watched = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    const std::uint32_t mask[] = {XCB_EVENT_MASK_FOCUS_CHANGE};
    // Checked, so that the watch is in place before the constructor returns.
    std::free(xcb_request_check(
        c_, xcb_change_window_attributes_checked(c_, watched, XCB_CW_EVENT_MASK, mask)));
}

KeyboardGrabWatch::~KeyboardGrabWatch() {
    xcb_disconnect(c_);
}

bool KeyboardGrabWatch::taken() {
    // A round trip first: what the server did before its reply has come ahead of it.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        if ((event->response_type & 0x7F) == XCB_FOCUS_OUT &&
            reinterpret_cast<xcb_focus_out_event_t*>(event)->mode == XCB_NOTIFY_MODE_GRAB)
            taken_ = true;
        std::free(event);
    }
    return taken_;
}

}  // namespace quorvel::testkit
