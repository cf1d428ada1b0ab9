#include "testkit/x11/activation_requests.hpp"

#include <cstdlib>
#include <stdexcept>

#include "QuorvelPlatform/windows/x11_atom.hpp"

namespace quorvel::testkit {

ActivationRequests::ActivationRequests() : c_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(c_)) {
        xcb_disconnect(c_);
        throw std::runtime_error("no X display");
    }
    activeWindow_ = windows::internAtom(c_, "_NET_ACTIVE_WINDOW");
    // Qt sends its requests with StructureNotify in the mask, pagers and the test kit with
    // SubstructureNotify: a client that selects either on the root receives them.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    const std::uint32_t mask[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                  XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    // Checked, so that the watch is in place before the constructor returns.
    std::free(xcb_request_check(
        c_, xcb_change_window_attributes_checked(c_, root, XCB_CW_EVENT_MASK, mask)));
}

ActivationRequests::~ActivationRequests() {
    xcb_disconnect(c_);
}

void ActivationRequests::readEvents() {
    // A round trip first: the requests the server passed on before its reply come ahead of it, so
    // a clear forgets every request made so far, not only those that happened to have arrived.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->type == activeWindow_)
                asked_.insert(message->window);
        }
        std::free(event);
    }
}

bool ActivationRequests::askedFor(xcb_window_t window) {
    readEvents();
    return asked_.contains(window);
}

void ActivationRequests::clear() {
    readEvents();
    asked_.clear();
}

}  // namespace quorvel::testkit
