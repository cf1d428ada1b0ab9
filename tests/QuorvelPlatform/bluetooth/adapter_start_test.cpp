// Finding the adapter's state when nobody owns org.bluez, on a bus of the test's own that can or
// cannot start bluetoothd, with the kernel's list of adapters (/sys/class/bluetooth) made up by the
// test. A computer without an adapter is unsupported at once, even while the bus still waits for a
// bluetoothd that will never come (its service unit needs an adapter); with an adapter, a start
// that fails means the state cannot be read. Only the monitor's start asks the bus to start it: a
// bluetoothd that went away later is waited for.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDBusConnection>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "QuorvelPlatform/bluetooth/bluez_adapter_monitor.hpp"
#include "bluez/fake_bluez.hpp"
#include "bus/private_bus.hpp"
#include "testkit/qt_wait.hpp"
#include "testkit/qt_warnings.hpp"
#include "testkit/temp_xdg.hpp"

namespace quorvel::bluetooth {
namespace {

namespace fs = std::filesystem;

enum class Kernel { noFolder, noAdapter, adapter };

// The kernel's adapter list as the test makes it up under `root`.
fs::path kernelAdapters(const fs::path& root, Kernel kernel) {
    const fs::path folder = root / "sys-class-bluetooth";
    if (kernel != Kernel::noFolder)
        fs::create_directories(folder);
    if (kernel == Kernel::adapter)
        fs::create_directories(folder / "hci0");
    return folder;
}

// What the bus starts for org.bluez.
enum class Bluetoothd {
    none,        // nothing: the bus has no service file for it
    endsAtOnce,  // a program that ends before it takes the name; it counts its starts
    neverComes,  // a program that waits for ever, as a unit whose condition fails never comes
};

// Where the bluetoothd that ends at once counts its starts, a line each.
fs::path startsOf(const fs::path& root) {
    return root / "starts";
}

// The service folder for `bluetoothd` under `root`. The waiting one leaves its process id there,
// since a process the bus starts outlives the bus and the test ends it.
fs::path bluezServices(const fs::path& root, Bluetoothd bluetoothd) {
    const fs::path folder = root / "services";
    fs::create_directories(folder);
    std::string program;
    if (bluetoothd == Bluetoothd::endsAtOnce) {
        testkit::writeFile(root / "ends-at-once.sh",
                           "echo started >> \"" + startsOf(root).string() + "\"\nexit 1\n");
        program = "/bin/sh " + (root / "ends-at-once.sh").string();
    } else if (bluetoothd == Bluetoothd::neverComes) {
        testkit::writeFile(
            root / "never-comes.sh",
            "echo $$ > \"" + (root / "never-comes.pid").string() + "\"\nexec sleep 600\n");
        program = "/bin/sh " + (root / "never-comes.sh").string();
    }
    testkit::writeFile(folder / "org.bluez.service",
                       "[D-BUS Service]\nName=org.bluez\nExec=" + program + "\n");
    return folder;
}

void endWaitingBluetoothd(const fs::path& root) {
    pid_t pid = 0;
    if (std::ifstream(root / "never-comes.pid") >> pid; pid > 0)
        ::kill(pid, SIGKILL);
}

// A started monitor on a connection of its own to `bus`, keeping every state it reports.
class RecordedMonitor {
public:
    RecordedMonitor(const testing::PrivateBus& bus, const fs::path& kernelAdapters)
        : connectionName_(QString::fromStdString(bus.address())),
          monitor_(std::make_unique<BlueZAdapterMonitor>(
              QDBusConnection::connectToBus(connectionName_, connectionName_),
              [this](AdapterState state) { states.push_back(state); }, kernelAdapters)) {
        monitor_->start();
    }
    ~RecordedMonitor() {
        monitor_.reset();
        QDBusConnection::disconnectFromBus(connectionName_);
    }
    RecordedMonitor(const RecordedMonitor&) = delete;
    RecordedMonitor& operator=(const RecordedMonitor&) = delete;

    const BlueZAdapterMonitor& monitor() const { return *monitor_; }
    // Until the last state reported is `state`.
    bool waitFor(AdapterState state) {
        return testkit::runLoopUntil([&] { return !states.empty() && states.back() == state; });
    }

    std::vector<AdapterState> states;

private:
    QString connectionName_;  // the bus's address: one connection per bus
    std::unique_ptr<BlueZAdapterMonitor> monitor_;
};

TEST(AdapterStart, WithoutAnOwnerTheStateFollowsTheBusAndTheKernel) {
    struct Case {
        const char* name;
        Bluetoothd bluetoothd;
        Kernel kernel;
        AdapterState state;
    };
    const Case cases[] = {
        {"nothing can start it, no adapter", Bluetoothd::none, Kernel::noFolder,
         AdapterState::unsupported},
        {"nothing can start it, an adapter", Bluetoothd::none, Kernel::adapter,
         AdapterState::unsupported},
        {"it ends at once, an adapter", Bluetoothd::endsAtOnce, Kernel::adapter,
         AdapterState::unreadable},
        {"it ends at once, no adapter", Bluetoothd::endsAtOnce, Kernel::noAdapter,
         AdapterState::unsupported},
        // As on a desktop without an adapter: the bus waits for a bluetoothd that never takes
        // its name, and the state is known long before the bus gives up.
        {"it never comes, no adapter", Bluetoothd::neverComes, Kernel::noFolder,
         AdapterState::unsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempXdgHome home;
        testing::PrivateBus::Options options;
        if (c.bluetoothd != Bluetoothd::none)
            options.serviceFolders = {bluezServices(home.root(), c.bluetoothd)};
        const testing::PrivateBus bus(testing::PrivateBus::Kind::system, options);
        {
            RecordedMonitor recorded(bus, kernelAdapters(home.root(), c.kernel));
            EXPECT_TRUE(recorded.waitFor(c.state));
            EXPECT_EQ(recorded.states.size(), 1u) << "it went through another state first";
        }
        endWaitingBluetoothd(home.root());
    }
}

// bluetoothd goes after it served. Whoever runs it brings it back or meant it to stop: the
// monitor waits for a new owner and never asks the bus for one, which would undo a stop and start
// a bluetoothd that dies at once again and again. The wait is resetting; once it is over the state
// says what is true, and an owner that comes later is taken over. Nor does a question the monitor
// puts to a name that has just lost its owner start it: when the adapter goes just before
// bluetoothd, the monitor asks for the adapters again once the name is gone.
TEST(AdapterStart, ALostOwnerIsWaitedForNotStartedAndALaterOneIsTakenOver) {
    struct Case {
        const char* name;
        Kernel kernel;
        bool adapterGoesFirst;
        AdapterState afterTheWait;
    };
    const Case cases[] = {
        {"an adapter", Kernel::adapter, false, AdapterState::unreadable},
        {"no adapter", Kernel::noAdapter, false, AdapterState::unsupported},
        {"the adapter goes first", Kernel::adapter, true, AdapterState::unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempXdgHome home;
        const testing::PrivateBus bus(
            testing::PrivateBus::Kind::system,
            {.serviceFolders = {bluezServices(home.root(), Bluetoothd::endsAtOnce)}});
        testing::FakeBlueZ bluez(QString::fromStdString(bus.address()));
        RecordedMonitor recorded(bus, kernelAdapters(home.root(), c.kernel));
        ASSERT_TRUE(recorded.waitFor(AdapterState::poweredOn));

        const testkit::KeptWarnings warnings;
        // Both reach the bus before the monitor, in this thread, hears of either.
        if (c.adapterGoesFirst)
            bluez.setAdapterPresent(false);
        bluez.releaseName();
        // Its report is the wait's end; a start asked for at the loss is counted by then.
        const bool waited = testkit::runLoopUntil(
            [&] { return warnings.hold("quorvel.bluez: org.bluez has had no owner for 5 s"); });
        EXPECT_FALSE(fs::exists(startsOf(home.root()))) << "the bus was asked to start it";
        ASSERT_TRUE(waited) << "the wait for a new owner was not reported";
        EXPECT_EQ(recorded.states,
                  (std::vector<AdapterState>{AdapterState::poweredOn, AdapterState::resetting,
                                             c.afterTheWait}));

        bluez.setAdapterPresent(true);
        bluez.claimName();
        EXPECT_TRUE(recorded.waitFor(AdapterState::poweredOn));
        EXPECT_EQ(recorded.monitor().owner(), bluez.bus().baseService());
    }
}

TEST(AdapterStart, TheKernelsListCountsOnlyWhenItNamesAnAdapter) {
    testkit::TempXdgHome home;
    EXPECT_FALSE(kernelListsAdapter(home.root() / "missing"));
    const fs::path empty = home.root() / "empty";
    fs::create_directories(empty);
    EXPECT_FALSE(kernelListsAdapter(empty));
    EXPECT_TRUE(kernelListsAdapter(kernelAdapters(home.root(), Kernel::adapter)));
}

}  // namespace
}  // namespace quorvel::bluetooth
