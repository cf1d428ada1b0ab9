// The bridge daemon at rest: started as the application starts it, on a private system bus with
// the fake bluetoothd, with a simulated phone subscribed; then 60 s with nothing to do (1 s in a
// short run). Prints its resident memory and the share of one core it used, as
// "measure<TAB>figure<TAB>goal" rows.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "bluez/fake_bluez.hpp"
#include "bluez/simulated_phone.hpp"
#include "bus/private_bus.hpp"
#include "support/bench_support.hpp"
#include "testkit/qt_wait.hpp"

namespace {

using quorvel::bench::cpuSeconds;
using quorvel::bench::runFor;

int run(int argc, char** argv) {
    const quorvel::bench::RunLength length(argc, argv);
    const int idleSeconds = length.pick(60, 1);
    const quorvel::bench::TemporaryHome home;
    const quorvel::bench::PrivateSession session;
    quorvel::testing::PrivateBus systemBus(quorvel::testing::PrivateBus::Kind::system);
    QCoreApplication application(argc, argv);
    quorvel::testing::FakeBlueZ bluez(QString::fromStdString(systemBus.address()));

    QProcess daemon;
    daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon.start(QStringLiteral(QUORVEL_NATIVE_HOST), {QStringLiteral("--ble-bridge-daemon")});
    if (!daemon.waitForStarted() ||
        !quorvel::testkit::runLoopUntil([&] { return bluez.advertisement().has_value(); })) {
        std::fprintf(stderr, "bench-daemon-idle: the daemon did not start advertising\n");
        return 1;
    }
    quorvel::testing::SimulatedPhone phone(bluez, "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_FF", 185);
    phone.subscribe();
    if (!quorvel::testkit::runLoopUntil([&] { return !phone.wireMessages().empty(); })) {
        std::fprintf(stderr, "bench-daemon-idle: the phone got nothing\n");
        return 1;
    }
    runFor(std::chrono::milliseconds(length.pick(2000, 0)));  // let the start-up work settle

    const qint64 pid = daemon.processId();
    const double cpuBefore = cpuSeconds(pid);
    QElapsedTimer wall;
    wall.start();
    runFor(std::chrono::seconds(idleSeconds));
    const double share = 100.0 * (cpuSeconds(pid) - cpuBefore) / (wall.elapsed() / 1000.0);
    const double resident = quorvel::bench::residentMegabytes(pid);

    std::printf("daemon idle resident memory (subscribed phone)\t%.1f MB\tunder 15 MB\n", resident);
    std::printf("daemon idle CPU over %d s (subscribed phone)\t%.3f %% of a core\tunder 0.1 %%\n",
                idleSeconds, share);
    daemon.closeWriteChannel();
    daemon.waitForFinished();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return quorvel::bench::runReportingFailure("bench-daemon-idle", run, argc, argv);
}
