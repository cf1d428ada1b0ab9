#include "QuorvelPlatform/windows/x11_display_check.hpp"

#include <xcb/xcb.h>

#include <cstdlib>

namespace quorvel::windows {

namespace {

std::string cause(int xcbError) {
    switch (xcbError) {
        case XCB_CONN_CLOSED_PARSE_ERR:
            return "cannot use the X display";
        case XCB_CONN_CLOSED_INVALID_SCREEN:
            return "no such screen on the X display";
        default:
            return "cannot connect to the X display";
    }
}

}  // namespace

std::optional<std::string> x11DisplayUnavailable() {
    const char* display = std::getenv("DISPLAY");
    if (!display)
        return "DISPLAY is not set";
    if (!*display)
        return "DISPLAY is empty";
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (error == 0)
        return std::nullopt;
    return cause(error) + " \"" + display + "\"";
}

bool choosesX11Platform(std::string_view qpaPlatform) {
    const std::string_view first = qpaPlatform.substr(0, qpaPlatform.find(';'));
    return first.substr(0, first.find(':')) == "xcb";
}

}  // namespace quorvel::windows
