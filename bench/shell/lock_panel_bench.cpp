// bench-lock-panel: how quickly the application covers a locked application's window, and what
// it costs at rest.
//
// On an Xvfb display of its own with openbox, a second process owns the locked application's
// window and a third another application's. A measuring thread on its own X connection asks
// openbox to activate them in turn, as a task bar does, and times from the PropertyNotify of
// _NET_ACTIVE_WINDOW naming the locked window to the panel being mapped at the covered
// geometry on top of the stack (200 switches, the first show included). The same is then
// measured for a bare xcb program that maps a prepared override-redirect window on the same
// trigger. Last, the application's CPU time over 60 s with the panel shown and 60 s with it
// hidden, and its resident memory. A short run makes 3 switches and looks at the CPU time for
// 1 s each. A switch that is not measured (the panel or the window manager not doing its part
// within the patience) ends the run with a failure that names it.
#include <stdlib.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "QuorvelMac/model/mac_app_model.hpp"
#include "QuorvelMac/model/native_messaging_registrar.hpp"
#include "QuorvelMac/model/platform_services.hpp"
#include "QuorvelMac/shell/quorvel_mac_app.hpp"
#include "QuorvelMac/shell/x11_accessibility_probe.hpp"
#include "QuorvelPlatform/notifications/dbus_notification_poster.hpp"
#include "QuorvelShared/support/preferences.hpp"
#include "shell/switch_timer.hpp"
#include "support/bench_support.hpp"
#include "testkit/qt_wait.hpp"
#include "testkit/x11/private_display.hpp"
#include "testkit/x11/x11_harness.hpp"

namespace {

using namespace quorvel;
using namespace quorvel::bench;
using testkit::PixelRect;

constexpr PixelRect lockedRect{200, 150, 640, 420};

void row(const std::string& measure, const std::string& figure, const std::string& goal) {
    std::printf("%s\t%s\t%s\n", measure.c_str(), figure.c_str(), goal.c_str());
}

std::string fixed(double value, int digits = 2) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

struct FakeDaemon final : BridgeDaemonLauncher {
    void start() override {}
};

// The application as its program makes it, without its windows and tray and with a daemon that is
// never started (nothing here asks for an unlock), locking the application of `lockedEntry`.
std::unique_ptr<QuorvelMacApp> startApplication(const std::filesystem::path& lockedEntry) {
    auto index = std::make_shared<desktop::DesktopEntryIndex>();
    auto observer = std::make_unique<windows::ForegroundAppObserver>(
        windows::ActiveWindowWatcher::connect(), index);
    auto accessibility = std::make_shared<X11AccessibilityProbe>(observer.get());
    QuorvelMacApp::Parts parts;
    parts.observer = std::move(observer);
    parts.showScenes = false;
    parts.makeModel = [accessibility] {
        MacAppModel::Dependencies deps;
        deps.clock =
            std::shared_ptr<const quorvel::Clock>(&systemClock(), [](const quorvel::Clock*) {});
        deps.userDefaults = std::make_shared<JsonFilePreferences>("app.quorvel.mac");
        deps.bridgeDaemon = std::make_shared<FakeDaemon>();
        deps.notificationCenter = std::make_shared<DBusDistributedNotificationCenter>();
        deps.accessibility = accessibility;
        deps.loginItem = std::make_shared<XdgAutostartLoginItem>("/nonexistent/QuorvelMac");
        deps.userNotifications = std::make_shared<DesktopUserNotificationCenter>();
        deps.manifestFiles = {};
        deps.nativeHostPath = "/nonexistent/QuorvelNativeHost";
        return std::make_unique<MacAppModel>(std::move(deps));
    };
    auto shell = std::make_unique<QuorvelMacApp>(std::move(parts));
    shell->model().addMacApplicationTargets({{"bench.Locked", "Locked", lockedEntry.string()}});
    return shell;
}

// `switches` switches to the locked window timed on a thread of their own, while this thread's
// event loop runs the application. The first switch that is not measured fails the run.
std::vector<double> timeSwitches(SwitchTimer& timer, xcb_window_t cover, int switches,
                                 const std::string& coveredBy) {
    std::vector<double> times;
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread measuring([&] {
        try {
            for (int i = 0; i < switches; ++i) {
                try {
                    times.push_back(timer.measure(cover));
                } catch (const std::exception& error) {
                    throw std::runtime_error("switch " + std::to_string(i + 1) + " of " +
                                             std::to_string(switches) + " (" + coveredBy +
                                             ") not measured: " + error.what());
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    measuring.join();
    if (failure)
        std::rethrow_exception(failure);
    return times;
}

// The bare baseline program, its window prepared; it ends with its input.
class BareCover {
public:
    BareCover(PixelRect rect, xcb_window_t locked) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(
            QStringLiteral(QUORVEL_BARE_COVER),
            {QString::number(rect.x), QString::number(rect.y), QString::number(rect.width),
             QString::number(rect.height), QString::number(locked)});
        if (!process_.waitForStarted(testkit::qtPatienceMs) || !testkit::waitForLine(process_))
            throw std::runtime_error("the bare cover program did not start");
        window_ = static_cast<xcb_window_t>(process_.readLine().trimmed().toULong());
    }
    ~BareCover() {
        if (process_.state() != QProcess::NotRunning)
            end();
    }
    xcb_window_t window() const { return window_; }
    // Ends the program; false when it did not end well (its report is on standard error).
    bool end() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(testkit::qtPatienceMs)) {
            process_.kill();
            process_.waitForFinished();
            return false;
        }
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }

private:
    QProcess process_;
    xcb_window_t window_ = 0;
};

// The application's CPU time over `seconds` at rest, in % of a core.
double idleCpuShare(int seconds) {
    const double before = cpuSeconds(::getpid());
    runFor(std::chrono::seconds(seconds));
    return (cpuSeconds(::getpid()) - before) / seconds * 100.0;
}

int run(int argc, char** argv) {
    const RunLength length(argc, argv);
    const int switches = length.pick(200, 3);
    const int idleSeconds = length.pick(60, 1);
    const TemporaryHome home;
    const PrivateSession session;
    const testkit::PrivateDisplay display;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    const auto applications = home.data() / "applications";
    std::filesystem::create_directories(applications);
    std::ofstream(applications / "bench.Locked.desktop")
        << "[Desktop Entry]\nType=Application\nName=Locked\nStartupWMClass=BenchLocked\n";
    std::ofstream(applications / "bench.Other.desktop")
        << "[Desktop Entry]\nType=Application\nName=Other\nStartupWMClass=BenchOther\n";

    QApplication app(argc, argv);
    installDBusNotificationPoster();
    testkit::X11Harness x11;
    const auto openbox = testkit::WindowManagerSession::openbox(x11);
    if (!openbox)
        throw std::runtime_error("openbox did not start (is it installed?)");
    const testkit::TestWindow locked("locked", "BenchLocked", lockedRect);
    const testkit::TestWindow other("other", "BenchOther", PixelRect{900, 100, 300, 300});
    spinUntil("openbox to manage the windows",
              [&] { return x11.managedAndShown(locked.id()) && x11.managedAndShown(other.id()); });
    // Below the title bar, over the rest of the frame.
    const auto cover = x11.coverRect(locked.id());
    if (!cover)
        throw std::runtime_error("no place for the locked window");
    SwitchTimer timer(locked.id(), other.id(), *cover);

    auto shell = startApplication(applications / "bench.Locked.desktop");
    const auto panel = static_cast<xcb_window_t>(shell->overlayController().panel()->winId());
    const std::vector<double> appTimes =
        timeSwitches(timer, panel, switches, "the application's panel");

    // At rest: the locked window in front with the panel shown, then another application; each
    // after a moment for the work of the change to end.
    timer.activate(locked.id());
    spinUntil("the panel over the locked window", [&] { return timer.covers(panel); });
    runFor(std::chrono::seconds(1));
    const double shownCpu = idleCpuShare(idleSeconds);
    timer.activate(other.id());
    spinUntil("the panel gone", [&] { return timer.isAway(panel); });
    runFor(std::chrono::seconds(1));
    const double hiddenCpu = idleCpuShare(idleSeconds);
    const double rss = residentMegabytes(::getpid());
    shell.reset();

    BareCover bare(*cover, locked.id());
    const std::vector<double> bareTimes =
        timeSwitches(timer, bare.window(), switches, "the bare xcb window");
    if (!bare.end())
        throw std::runtime_error("the bare cover program failed");

    const double appP95 = percentile(appTimes, 0.95), bareP95 = percentile(bareTimes, 0.95);
    row("lock panel: active window -> panel over it, p50 (ms, openbox, " +
            std::to_string(switches) + " switches)",
        fixed(percentile(appTimes, 0.5)), "-");
    row("lock panel: active window -> panel over it, p95 (ms)", fixed(appP95), "<= 10");
    row("lock panel: first show (ms)", fixed(appTimes.front()), "-");
    row("bare xcb override-redirect map, p50 (ms)", fixed(percentile(bareTimes, 0.5)), "baseline");
    row("bare xcb override-redirect map, p95 (ms)", fixed(bareP95), "baseline");
    row("lock panel p95 / bare xcb p95", fixed(appP95 / bareP95), "-");
    row("idle CPU, panel shown, " + std::to_string(idleSeconds) + " s (% of a core)",
        fixed(shownCpu, 3), "< 0.1");
    row("idle CPU, panel hidden, " + std::to_string(idleSeconds) + " s (% of a core)",
        fixed(hiddenCpu, 3), "< 0.1");
    row("resident memory (MB)", fixed(rss, 1), "< 60");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return quorvel::bench::runReportingFailure("bench-lock-panel", run, argc, argv);
}
