#pragma once

// The desktop's accessibility bus (at-spi-bus-launcher, from Debian's at-spi2-core), so that a
// test reads a program's windows as a screen reader does (desktop/accessibility_tree.hpp). For
// the suites whose session bus starts no service on demand. The launcher ends the bus it started
// when it ends.
#include "testkit/session_bus_server.hpp"

namespace quorvel::testkit {

class AccessibilityBus : public SessionBusServer {
public:
    AccessibilityBus() : SessionBusServer("/usr/libexec/at-spi-bus-launcher", {}, "org.a11y.Bus") {}
};

}  // namespace quorvel::testkit
