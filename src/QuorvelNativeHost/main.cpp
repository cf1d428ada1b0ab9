// QuorvelNativeHost has two roles: the browser starts it as the native-messaging host, the
// application starts it with "--ble-bridge-daemon" as its Bluetooth bridge daemon.
#include <csignal>
#include <string>
#include <vector>

#include "QuorvelNativeHost/daemon/bridge_daemon.hpp"
#include "QuorvelNativeHost/daemon/daemon_command_line.hpp"
#include "QuorvelNativeHost/host/host_main.hpp"
#include "QuorvelPlatform/process/open_file_limit.hpp"
#include "QuorvelPlatform/process/standard_descriptors.hpp"

int main(int argc, char** argv) {
    // Before anything opens a file: a standard descriptor its starter left closed would hand its
    // number to the next file, and the log lines (the daemon's reports go to the application's
    // standard error) or frames written there would land in it.
    quorvel::openClosedStandardDescriptors();
    // A reader that went away (the browser, a closed terminal) fails the write with EPIPE
    // instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    quorvel::raiseOpenFileLimit();
    const std::vector<std::string> arguments(argv, argv + argc);
    if (quorvel::daemon::selectsBridgeDaemon(arguments)) {
        return quorvel::daemon::runBluetoothBridgeDaemon(
            argc, argv, quorvel::daemon::bridgeParentProcessId(arguments));
    }
    return quorvel::host::runHost(argc, argv);
}
