#pragma once

// Whether the X display this process would use answers a connection, asked before Qt's X11
// platform is loaded: that platform ends the process with abort() when it cannot connect,
// naming neither the display nor the cause, and waits for ever on a server that does not answer.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::windows {

// How long the X server may take to answer a new connection.
inline constexpr std::chrono::seconds displayAnswerPatience{5};

// No value when the display named by DISPLAY answers a connection within displayAnswerPatience
// (closed again at once: the platform and the window watcher make their own). Else why not,
// naming the display tried, such as "DISPLAY is not set", "cannot connect to the X display
// \":987\"" or "no answer within 5 s from the X display \":12\"".
std::optional<std::string> x11DisplayUnavailable();

// Whether a QT_QPA_PLATFORM value has Qt try its X11 platform first ("xcb", with or without
// options, or a list of platforms that begins with it).
bool choosesX11Platform(std::string_view qpaPlatform);

}  // namespace quorvel::windows
