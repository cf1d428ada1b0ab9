#include "QuorvelPlatform/windows/x11_display_check.hpp"

#include <xcb/xcb.h>

#include <cstdlib>
#include <future>
#include <system_error>
#include <thread>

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

// xcb's error for the connection to `display`, 0 when it connected; closed again at once.
int connectionError(const std::string& display) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return error;
}

}  // namespace

std::optional<std::string> x11DisplayUnavailable() {
    const char* display = std::getenv("DISPLAY");
    if (!display)
        return "DISPLAY is not set";
    if (!*display)
        return "DISPLAY is empty";
    // A stopped or hung X server accepts the connection but never sends its setup reply, and
    // xcb_connect has no time limit: it runs on a thread of its own, which is left waiting when
    // the display does not answer in time. The start then ends, and the thread with the process.
    std::packaged_task<int(std::string)> connect(connectionError);
    std::future<int> answer = connect.get_future();
    std::thread connecting;
    try {
        connecting = std::thread(std::move(connect), std::string(display));
    } catch (const std::system_error& error) {
        return std::string("cannot ask the X display \"") + display + "\": " + error.what();
    }
    if (answer.wait_for(displayAnswerPatience) == std::future_status::timeout) {
        connecting.detach();
        return "no answer within " + std::to_string(displayAnswerPatience.count()) +
               " s from the X display \"" + display + "\"";
    }
    connecting.join();
    const int error = answer.get();
    if (error == 0)
        return std::nullopt;
    return cause(error) + " \"" + display + "\"";
}

bool choosesX11Platform(std::string_view qpaPlatform) {
    const std::string_view first = qpaPlatform.substr(0, qpaPlatform.find(';'));
    return first.substr(0, first.find(':')) == "xcb";
}

}  // namespace quorvel::windows
