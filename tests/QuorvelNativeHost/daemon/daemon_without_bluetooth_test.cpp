// The daemon program where bluetoothd is not running: nothing on the system bus can start it
// (BlueZ is not installed), the bus starts it but it ends at once (with no adapter in the kernel,
// a computer without Bluetooth, that is said at once), there is no system bus at all, or the bus
// starts it on request (a desktop's bluetoothd often runs only once something asks for it). The
// status file says which as soon as the bus has answered, never "starting" for good, and the
// daemon's standard error names the bus and what it answered. An unlock request then fails at
// once as "bluetooth_unavailable", not after the phone's delivery checks as undelivered; a
// bluetoothd the bus can start is started and served.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "QuorvelPlatform/bluetooth/kernel_adapters.hpp"
#include "QuorvelPlatform/notifications/dbus_notification_poster.hpp"
#include "QuorvelShared/bridge/ble_local_bridge_store.hpp"
#include "QuorvelShared/bridge/ble_local_connection_store.hpp"
#include "bus/private_bus.hpp"
#include "daemon_process_support.hpp"
#include "testkit/link_status_wait.hpp"
#include "testkit/qt_wait.hpp"
#include "testkit/temp_xdg.hpp"

namespace quorvel::daemon {
namespace {

namespace fs = std::filesystem;
using testkit::runLoopUntil;

const std::string unsupportedDetail = "このMacはBluetooth LEに対応していません";
const std::string unreadableDetail = "Bluetoothの状態を取得できません";

// A folder of system services for a private bus, with org.bluez started by `program`.
fs::path bluezService(const fs::path& folder, const std::string& program) {
    fs::create_directories(folder);
    testkit::writeFile(folder / "org.bluez.service",
                       "[D-BUS Service]\nName=org.bluez\nExec=" + program + "\n");
    return folder;
}

// What the daemon writes on `fd` (a pipe's reading end, left non-blocking) until it holds
// `wanted`, or until the patience runs out.
std::string readUntilItHolds(int fd, const std::string& wanted) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string text;
    runLoopUntil([&] {
        text += readToEnd(fd);  // what has come so far
        return text.find(wanted) != std::string::npos;
    });
    return text;
}

// Puts an unlock request into the mailbox, tells the daemon, and returns the error of its
// completed response (none when it completed without one, or never completed).
std::optional<std::string> unlockFailure(const std::string& requestId) {
    BLELocalPrototypeWireMessage request;
    request.kind = BLELocalPrototypeMessageKind::unlockRequest;
    request.requestId = requestId;
    request.encryptedContext = "sealed";
    BLELocalBridgeStore::saveRequest({requestId, request, 600});
    DBusNotificationPoster::connect()->post(BLELocalBridgeStore::requestNotification);
    std::optional<BLELocalBridgeResponse> response;
    const bool completed = runLoopUntil([&] {
        response = BLELocalBridgeStore::loadResponse(requestId);
        return response && response->completed;
    });
    EXPECT_TRUE(completed) << "the request was not answered";
    return completed ? response->error : std::nullopt;
}

TEST(DaemonWithoutBluetooth, TheStatusSaysWhyAtOnceAndAnUnlockFailsAsBluetoothUnavailable) {
    const bool kernelHasAdapter = bluetooth::kernelListsAdapter();
    struct Case {
        const char* name;
        // The system bus: none at all, one without org.bluez, or one that starts `program` for
        // it.
        enum class Bus { none, withoutBlueZ, startsProgram } bus;
        const char* program;
        std::string status;
        std::string detail;
        // What the daemon reports after the bus's address.
        std::string reportHead;
        std::string errorName;
    };
    const Case cases[] = {
        {"no system bus", Case::Bus::none, nullptr, "error", unreadableDetail,
         "quorvel.bluez: cannot connect to the system bus at ",
         "org.freedesktop.DBus.Error.FileNotFound"},
        {"nothing on the bus can start BlueZ", Case::Bus::withoutBlueZ, nullptr, "unsupported",
         unsupportedDetail, "quorvel.bluez: nothing can start org.bluez on the system bus at ",
         "org.freedesktop.DBus.Error.ServiceUnknown"},
        // Without an adapter in this computer's kernel, that is what the daemon says instead.
        {"the bus starts a bluetoothd that ends at once", Case::Bus::startsProgram, "/bin/false",
         kernelHasAdapter ? "error" : "unsupported",
         kernelHasAdapter ? unreadableDetail : unsupportedDetail,
         "quorvel.bluez: starting org.bluez failed on the system bus at ",
         "org.freedesktop.DBus.Error.Spawn.ChildExited"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempXdgHome home;
        std::optional<testing::PrivateBus> systemBus;
        std::string address = "unix:path=" + (home.root() / "no-system-bus").string();
        if (c.bus != Case::Bus::none) {
            testing::PrivateBus::Options options;
            if (c.bus == Case::Bus::startsProgram)
                options.serviceFolders = {bluezService(home.root() / "services", c.program)};
            systemBus.emplace(testing::PrivateBus::Kind::system, options);
            address = systemBus->address();
        }
        int input[2], errors[2];
        ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(errors, O_CLOEXEC), 0);
        const pid_t daemon = startDaemon({"--ble-bridge-daemon"}, input[0],
                                         {.stderrFd = errors[1], .systemBusAddress = address});
        ::close(input[0]);
        ::close(errors[1]);

        EXPECT_TRUE(testkit::waitForStatus(c.status, c.detail));
        EXPECT_EQ(unlockFailure("req-without-bluetooth"), "bluetooth_unavailable");
        // The request left the state's status in place.
        const auto status = BLELocalConnectionStore::load();
        ASSERT_TRUE(status);
        EXPECT_EQ(status->status.word(), c.status);
        EXPECT_EQ(status->detail, c.detail);

        // Without an adapter in the kernel the status comes before the bus has answered the
        // start: its report is awaited while the daemon runs.
        std::string written =
            readUntilItHolds(errors[0], c.reportHead + address + ": " + c.errorName + ": ");
        ::close(input[1]);
        EXPECT_EQ(waitForExit(daemon), 0);
        written += readToEnd(errors[0]);
        ::close(errors[0]);
        EXPECT_NE(written.find(c.reportHead + address + ": " + c.errorName + ": "),
                  std::string::npos)
            << written;
        // A bus that is not there is no bus that cannot pass descriptors.
        EXPECT_EQ(written.find("does not pass file descriptors"), std::string::npos) << written;
    }
}

TEST(DaemonWithoutBluetooth, ABluetoothdThatTheBusStartsOnRequestIsStartedAndServed) {
    testkit::TempXdgHome home;
    const testing::PrivateBus systemBus(
        testing::PrivateBus::Kind::system,
        {.serviceFolders = {bluezService(home.root() / "services", QUORVEL_FAKE_BLUETOOTHD)}});
    int input[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    const pid_t daemon = startDaemon({"--ble-bridge-daemon"}, input[0]);
    ::close(input[0]);
    EXPECT_TRUE(testkit::waitForStatus("advertising", "iPhoneを待っています"));
    ::close(input[1]);
    EXPECT_EQ(waitForExit(daemon), 0);
}

// The daemon's standard error is the application's: a terminal that was closed, a journal that
// went away. Writing a report there fails, and must never end the daemon: neither a pipe that
// nobody reads any more (which would raise SIGPIPE), nor a descriptor that was closed before the
// daemon started (which the next file it opens would take, so that its reports land in a state
// file). The daemon here has no system bus, so it reports at start and again for the request.
TEST(DaemonOutputRobustness, AReportThatCannotBeWrittenNeverEndsTheDaemonNorLandsInAFile) {
    struct Case {
        const char* name;
        bool outputsClosed;  // else its standard error is a pipe whose reader is gone
    };
    for (const Case c : {Case{"a pipe nobody reads", false}, Case{"closed outputs", true}}) {
        SCOPED_TRACE(c.name);
        testkit::TempXdgHome home;
        int input[2], errors[2];
        ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(errors, O_CLOEXEC), 0);
        ::close(errors[0]);
        const pid_t daemon =
            startDaemon({"--ble-bridge-daemon"}, input[0],
                        {.stderrFd = errors[1],
                         .outputsClosed = c.outputsClosed,
                         .systemBusAddress = "unix:path=" + (home.root() / "no-bus").string()});
        ::close(input[0]);
        ::close(errors[1]);

        EXPECT_TRUE(testkit::waitForStatus("error", unreadableDetail));
        if (c.outputsClosed) {
            const fs::path descriptors = "/proc/" + std::to_string(daemon) + "/fd";
            EXPECT_EQ(fs::read_symlink(descriptors / "1"), "/dev/null");
            EXPECT_EQ(fs::read_symlink(descriptors / "2"), "/dev/null");
        }
        EXPECT_EQ(unlockFailure("req-unreported"), "bluetooth_unavailable");
        // The status file still reads as the daemon wrote it.
        EXPECT_TRUE(testkit::waitForStatus("error", unreadableDetail));
        ::close(input[1]);
        EXPECT_EQ(waitForExit(daemon), 0) << "the daemon did not end by itself with status 0";
    }
}

}  // namespace
}  // namespace quorvel::daemon
