// The daemon program where bluetoothd is not running: nothing on the system bus can start it
// (BlueZ is not installed), the bus starts it but it ends at once (with no adapter in the kernel,
// a computer without Bluetooth, that is said at once), there is no system bus at all, or the bus
// starts it on request (a desktop's bluetoothd often runs only once something asks for it). The
// status file says which as soon as the bus has answered, never "starting" for good, and the
// daemon's standard error names the bus and what it answered. An unlock request then fails at
// once as "bluetooth_unavailable", not after the phone's delivery checks as undelivered; a
// bluetoothd the bus can start is started and served. A bluetoothd that went away after its start
// is waited for, never started again.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "QuorvelPlatform/bluetooth/kernel_adapters.hpp"
#include "QuorvelPlatform/notifications/dbus_notification_poster.hpp"
#include "QuorvelShared/bridge/ble_local_bridge_store.hpp"
#include "QuorvelShared/bridge/ble_local_connection_store.hpp"
#include "bluez/fake_bluez.hpp"
#include "bus/private_bus.hpp"
#include "daemon_process_support.hpp"
#include "testkit/link_status_wait.hpp"
#include "testkit/odd_files.hpp"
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
        const PipedDaemon daemon = startPipedDaemon({.systemBusAddress = address});
        ASSERT_GT(daemon.pid, 0);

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
            readUntilItHolds(daemon.errors, c.reportHead + address + ": " + c.errorName + ": ");
        ::close(daemon.input);
        EXPECT_EQ(waitForExit(daemon.pid), 0);
        written += readToEnd(daemon.errors);
        ::close(daemon.errors);
        EXPECT_NE(written.find(c.reportHead + address + ": " + c.errorName + ": "),
                  std::string::npos)
            << written;
        // A bus that is not there is no bus that cannot pass descriptors.
        EXPECT_EQ(written.find("does not pass file descriptors"), std::string::npos) << written;
    }
}

// The shared folder cannot take the status when the daemon starts: a file stands where it belongs,
// or the data folder above it takes no new entry. Once the user has mended that, the status the
// daemon could not write reaches the file without any change of the link, which here (no system
// bus) never comes: the application would otherwise say that the link is being prepared for as
// long as the daemon runs.
TEST(DaemonWithoutBluetooth, AStatusThatCouldNotBeWrittenIsWrittenOnceItsFolderIsMended) {
    struct Case {
        const char* name;
        bool fileInItsPlace;  // else the data folder takes no new entry
    };
    const Case cases[] = {
        {"a file where the shared folder belongs", true},
        {"a data folder that takes no new entry", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempXdgHome home;
        std::optional<testkit::UnwritableFolder> unwritable;
        if (c.fileInItsPlace) {
            testkit::writeFile(home.stateFolder(), "not a folder");
        } else {
            fs::create_directories(home.dataHome());
            unwritable.emplace(home.dataHome());
            if (!unwritable->made())
                GTEST_SKIP() << unwritable->whyNotMade();
        }
        const PipedDaemon daemon = startPipedDaemon(
            {.systemBusAddress = "unix:path=" + (home.root() / "no-system-bus").string()});
        ASSERT_GT(daemon.pid, 0);
        const std::string refused = "quorvel.daemon: writing the Bluetooth status (";
        const std::string written = readUntilItHolds(daemon.errors, refused);
        EXPECT_NE(written.find(refused), std::string::npos) << written;

        unwritable.reset();
        if (c.fileInItsPlace)
            fs::remove(home.stateFolder());
        EXPECT_TRUE(testkit::waitForStatus("error", unreadableDetail));
        ::close(daemon.input);
        EXPECT_EQ(waitForExit(daemon.pid), 0);
        ::close(daemon.errors);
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

// A folder of system services whose org.bluez is the fake bluetoothd given `arguments`; each
// start of it adds its process id to `starts` as a line.
fs::path countedBluetoothd(const fs::path& root, const fs::path& starts,
                           const std::string& arguments) {
    const fs::path script = root / "bluetoothd.sh";
    testkit::writeFile(script, "echo $$ >> \"" + starts.string() + "\"\nexec " +
                                   QUORVEL_FAKE_BLUETOOTHD + arguments + "\n");
    return bluezService(root / "services", "/bin/sh " + script.string());
}

std::vector<pid_t> startsIn(const fs::path& starts) {
    std::ifstream lines(starts);
    return {std::istream_iterator<pid_t>(lines), std::istream_iterator<pid_t>()};
}

// The bluetoothd the bus started for the daemon goes away: it dies as soon as it owns its name, or
// it is ended with SIGTERM as `systemctl stop bluetooth` ends it. The daemon asked for it once, at
// its own start, and not again: a stop stays a stop, and one that dies at once is not started over
// and over, each start rewriting the status. Once the wait for a new owner is over the status says
// what is true instead of "starting", and a bluetoothd that comes later is served.
TEST(DaemonLosingBluetoothd, ItIsStartedOnlyOnceAndALaterOneIsServed) {
    struct Case {
        const char* name;
        const char* arguments;  // the fake bluetoothd's
        bool terminated;        // else it ends by itself
    };
    const Case cases[] = {
        {"it dies once it owns its name", " --ends-once-named", false},
        {"it is ended with SIGTERM", "", true},
    };
    const bool kernelHasAdapter = bluetooth::kernelListsAdapter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempXdgHome home;
        const fs::path starts = home.root() / "starts";
        const testing::PrivateBus systemBus(
            testing::PrivateBus::Kind::system,
            {.serviceFolders = {countedBluetoothd(home.root(), starts, c.arguments)}});
        const PipedDaemon daemon = startPipedDaemon();
        ASSERT_GT(daemon.pid, 0);
        if (c.terminated) {
            ASSERT_TRUE(testkit::waitForStatus("advertising", "iPhoneを待っています"));
            ASSERT_EQ(startsIn(starts).size(), 1u);
            ASSERT_EQ(::kill(startsIn(starts).front(), SIGTERM), 0);
        }

        // The daemon reports the wait's end; a start asked for at the loss is counted by then.
        const std::string waitOver =
            "quorvel.bluez: org.bluez has had no owner for 5 s on the system bus at " +
            systemBus.address();
        const std::string written = readUntilItHolds(daemon.errors, waitOver);
        EXPECT_EQ(startsIn(starts).size(), 1u) << "bluetoothd was started again";
        ASSERT_NE(written.find(waitOver), std::string::npos) << written;
        EXPECT_TRUE(kernelHasAdapter ? testkit::waitForStatus("error", unreadableDetail)
                                     : testkit::waitForStatus("unsupported", unsupportedDetail));

        testing::FakeBlueZ bluez(QString::fromStdString(systemBus.address()));
        EXPECT_TRUE(testkit::waitForStatus("advertising", "iPhoneを待っています"));
        EXPECT_EQ(startsIn(starts).size(), 1u);
        ::close(daemon.input);
        EXPECT_EQ(waitForExit(daemon.pid), 0);
        ::close(daemon.errors);
    }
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
