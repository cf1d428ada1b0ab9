// Finding the adapter's state when nobody owns org.bluez, on a bus of the test's own that can or
// cannot start bluetoothd, with the kernel's list of adapters (/sys/class/bluetooth) made up by the
// test. A computer without an adapter is unsupported at once, even while the bus still waits for a
// bluetoothd that will never come (its service unit needs an adapter); with an adapter, a start
// that fails means the state cannot be read.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDBusConnection>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QuorvelPlatform/bluetooth/bluez_adapter_monitor.hpp"
#include "bus/private_bus.hpp"
#include "testkit/qt_wait.hpp"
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
    endsAtOnce,  // a program that ends before it takes the name
    neverComes,  // a program that waits for ever, as a unit whose condition fails never comes
};

// The service folder for `bluetoothd` under `root`. The waiting one leaves its process id there,
// since a process the bus starts outlives the bus and the test ends it.
fs::path bluezServices(const fs::path& root, Bluetoothd bluetoothd) {
    const fs::path folder = root / "services";
    fs::create_directories(folder);
    std::string program = "/bin/false";
    if (bluetoothd == Bluetoothd::neverComes) {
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
        const QString connectionName = QString::fromUtf8(c.name);
        std::vector<AdapterState> states;
        {
            BlueZAdapterMonitor monitor(
                QDBusConnection::connectToBus(QString::fromStdString(bus.address()),
                                              connectionName),
                [&](AdapterState state) { states.push_back(state); },
                kernelAdapters(home.root(), c.kernel));
            monitor.start();
            EXPECT_TRUE(
                testkit::runLoopUntil([&] { return !states.empty() && states.back() == c.state; }));
            EXPECT_EQ(states.size(), 1u) << "it went through another state first";
        }
        QDBusConnection::disconnectFromBus(connectionName);
        endWaitingBluetoothd(home.root());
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
