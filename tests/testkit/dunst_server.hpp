#pragma once

// dunst, the desktop's real notification server, with a configuration of the test's own.
#include <filesystem>

#include "testkit/session_bus_server.hpp"

namespace quorvel::testkit {

class DunstServer : public SessionBusServer {
public:
    explicit DunstServer(const std::filesystem::path& config)
        : SessionBusServer("dunst", {"-config", QString::fromStdString(config.string())},
                           "org.freedesktop.Notifications") {}
};

}  // namespace quorvel::testkit
