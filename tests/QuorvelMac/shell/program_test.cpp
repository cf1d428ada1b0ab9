// QuorvelMac as a program: one instance per session, a later start handing over to it, a quit
// that releases the daemon launcher so that the Bluetooth status says the application has ended,
// and the starts that cannot run (no X display, a name the bus refuses) saying why.
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>

#include "QuorvelMac/shell/program_start.hpp"
#include "QuorvelMac/ui/window/notice_window.hpp"
#include "QuorvelShared/bridge/ble_local_connection_store.hpp"
#include "bus/private_bus.hpp"
#include "testkit/child_process.hpp"
#include "testkit/report_lines.hpp"
#include "testkit/temp_xdg.hpp"
#include "testkit/x11/private_display.hpp"
#include "testkit/x11/x11_harness.hpp"

namespace quorvel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testkit::runLoopUntil;

class ProgramTest : public ::testing::Test {
protected:
    void start(QProcess& process,
               QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels) {
        ASSERT_TRUE(testkit::startInHome(process, QUORVEL_MAC, home.root(), channels));
    }
    static bool nameOwned() {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered("app.quorvel.mac");
    }

    testkit::TempXdgHome home;
};

TEST_F(ProgramTest, SecondStartHandsOverAndQuittingWritesStopped) {
    ASSERT_FALSE(nameOwned());
    QProcess first;
    start(first);
    ASSERT_TRUE(runLoopUntil([] { return nameOwned(); }));

    QProcess second;
    start(second);
    ASSERT_TRUE(runLoopUntil([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    ASSERT_TRUE(runLoopUntil([&] { return first.state() == QProcess::NotRunning; }));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    const auto status = BLELocalConnectionStore::load();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, BluetoothLinkState::stopped);
    EXPECT_EQ(status->detail, "Macアプリが終了しています");
    EXPECT_FALSE(nameOwned());
}

// A start that finds the name owned by something that does not answer says so and ends with a
// failure, instead of ending as though the running application had shown its window.
TEST_F(ProgramTest, ASecondStartWhoseFirstDoesNotAnswerSaysSoAndFails) {
    auto bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerService("app.quorvel.mac"));
    QProcess second;
    start(second, QProcess::SeparateChannels);
    ASSERT_TRUE(runLoopUntil([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAllStandardError().contains("did not show its window"));
    bus.unregisterService("app.quorvel.mac");
}

// A second start while the first runs with its main window closed hands over: the first's
// window comes back on the screen, and the second ends without a window of its own.
TEST_F(ProgramTest, ASecondStartShowsTheFirstsMainWindowAndEnds) {
    testkit::X11Harness x11;
    QProcess first;
    start(first);
    const auto firstPid = static_cast<pid_t>(first.processId());
    // The main window of the first program as a user sees it: mapped, viewable, managed. Not the
    // window that tells, after the close, that Pellorim goes on (this desktop has no tray and no
    // notification server).
    const auto mainWindow = [&]() -> std::optional<xcb_window_t> {
        for (const auto& top : x11.mappedTopLevels()) {
            if (!top.overrideRedirect && x11.processOf(top.window) == firstPid &&
                x11.title(top.window) != ui::NoticeWindow::windowTitle)
                return top.window;
        }
        return std::nullopt;
    };
    std::optional<xcb_window_t> shown;
    ASSERT_TRUE(runLoopUntil([&] { return (shown = mainWindow()).has_value(); }))
        << "the first start showed no main window";
    ASSERT_TRUE(runLoopUntil([] { return nameOwned(); }));
    x11.askToClose(*shown);
    ASSERT_TRUE(runLoopUntil([&] { return !mainWindow(); })) << "the main window stayed open";

    QProcess second;
    start(second);
    ASSERT_TRUE(runLoopUntil([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(runLoopUntil([&] { return mainWindow().has_value(); }))
        << "the first's main window did not come back";
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    ASSERT_TRUE(runLoopUntil([&] { return first.state() == QProcess::NotRunning; }));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}

// The program on a session bus of the test's own, which `bus` reaches.
class ProgramOnItsOwnBusTest : public ProgramTest {
protected:
    static constexpr const char* busName = "program-on-its-own-bus";

    void useBus(const quorvel::testing::PrivateBus::Options& options) {
        session_.emplace(quorvel::testing::PrivateBus::Kind::session, options);
        bus_.emplace(
            QDBusConnection::connectToBus(QString::fromStdString(session_->address()), busName));
        ASSERT_TRUE(bus_->isConnected());
    }
    bool nameOwnedOnOwnBus() { return bus_->interface()->isServiceRegistered("app.quorvel.mac"); }
    void TearDown() override {
        bus_.reset();
        QDBusConnection::disconnectFromBus(busName);
    }

private:
    std::optional<quorvel::testing::PrivateBus> session_;
    std::optional<QDBusConnection> bus_;
};

// A name the bus's policy refuses is no running first instance: the start says what the bus
// answered and fails, rather than blaming a first instance that is not there.
TEST_F(ProgramOnItsOwnBusTest, AStartRefusedItsNameSaysWhatTheBusAnsweredAndFails) {
    useBus({.serviceFolders = {}, .refusedNames = {"app.quorvel.mac"}});
    QProcess refused;
    start(refused, QProcess::SeparateChannels);
    ASSERT_TRUE(runLoopUntil([&] { return refused.state() == QProcess::NotRunning; }));
    EXPECT_EQ(refused.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(refused.exitCode(), 1);
    const std::string errors = refused.readAllStandardError().toStdString();
    const auto said =
        testkit::linesStartingWith(errors, "quorvel.shell: Pellorim could not claim its name");
    ASSERT_EQ(said.size(), 1u) << errors;
    EXPECT_THAT(said[0], HasSubstr("app.quorvel.mac on the session bus: "
                                   "org.freedesktop.DBus.Error.AccessDenied: "));
    EXPECT_THAT(errors, Not(HasSubstr("did not show its window")));
}

// A display number that no X server on this machine has taken: neither its lock file nor its
// socket is there.
QString displayWithoutServer() {
    for (int number = 987;; ++number) {
        const std::string n = std::to_string(number);
        if (!std::filesystem::exists("/tmp/.X" + n + "-lock") &&
            !std::filesystem::exists("/tmp/.X11-unix/X" + n))
            return QStringLiteral(":%1").arg(number);
    }
}

// Without an X display the program can neither watch nor cover windows, and Qt's X11 platform
// would abort it (a core dump) with a message that names no display, or wait for ever on a server
// that accepts connections but never answers (stopped, or hung): it ends with a failure and one
// line that names the display it tried. The stopped server, once it runs again, lets it start.
TEST_F(ProgramTest, WithoutAnXDisplayItSaysWhichItTriedAndFails) {
    const QString nowhere = displayWithoutServer();
    testkit::PrivateDisplay hung;
    ASSERT_EQ(::kill(hung.pid(), SIGSTOP), 0);
    const QString silent = QString::fromStdString(hung.name());
    struct Case {
        const char* what;
        std::optional<QString> display;
        // No value: left to the program, which takes X11.
        std::optional<QString> platform;
        std::string named;
    };
    const Case cases[] = {
        {"DISPLAY unset", std::nullopt, std::nullopt, "DISPLAY is not set"},
        {"DISPLAY empty, X11 asked for", QString(), QStringLiteral("xcb"), "DISPLAY is empty"},
        {"no server at the display", nowhere, std::nullopt,
         "cannot connect to the X display \"" + nowhere.toStdString() + "\""},
        {"no server, X11 asked for with options", nowhere, QStringLiteral("xcb:nograb"),
         "cannot connect to the X display \"" + nowhere.toStdString() + "\""},
        {"a stopped server", silent, std::nullopt,
         "no answer within 5 s from the X display \"" + hung.name() + "\""},
    };
    for (const Case& c : cases) {
        QProcess application;
        ASSERT_TRUE(testkit::startInHome(application, QUORVEL_MAC, home.root(),
                                         QProcess::SeparateChannels,
                                         [&](QProcessEnvironment& environment) {
                                             environment.remove("DISPLAY");
                                             environment.remove("QT_QPA_PLATFORM");
                                             if (c.display)
                                                 environment.insert("DISPLAY", *c.display);
                                             if (c.platform)
                                                 environment.insert("QT_QPA_PLATFORM", *c.platform);
                                         }))
            << c.what;
        ASSERT_TRUE(runLoopUntil([&] { return application.state() == QProcess::NotRunning; }))
            << c.what;
        EXPECT_EQ(application.exitStatus(), QProcess::NormalExit) << c.what;
        EXPECT_EQ(application.exitCode(), 1) << c.what;
        const std::string errors = application.readAllStandardError().toStdString();
        EXPECT_EQ(errors, "quorvel.shell: no X11 display (" + c.named +
                              "); Pellorim needs one to watch and cover windows.\n")
            << c.what;
    }

    ASSERT_EQ(::kill(hung.pid(), SIGCONT), 0);
    QProcess application;
    ASSERT_TRUE(testkit::startInHome(
        application, QUORVEL_MAC, home.root(), QProcess::ForwardedChannels,
        [&](QProcessEnvironment& environment) { environment.insert("DISPLAY", silent); }));
    ASSERT_TRUE(
        runLoopUntil([&] { return nameOwned() || application.state() == QProcess::NotRunning; }));
    EXPECT_EQ(application.state(), QProcess::Running) << "it did not start on the running server";
    application.terminate();
    ASSERT_TRUE(runLoopUntil([&] { return application.state() == QProcess::NotRunning; }));
    EXPECT_EQ(application.exitCode(), 0);
}

// A platform other than X11 asked for explicitly is the caller's choice: offscreen needs no
// display, and the program starts without one.
TEST_F(ProgramOnItsOwnBusTest, AnotherPlatformAskedForStartsWithoutAnXDisplay) {
    useBus({});
    QProcess application;
    ASSERT_TRUE(testkit::startInHome(application, QUORVEL_MAC, home.root(),
                                     QProcess::SeparateChannels,
                                     [](QProcessEnvironment& environment) {
                                         environment.remove("DISPLAY");
                                         environment.insert("QT_QPA_PLATFORM", "offscreen");
                                     }));
    ASSERT_TRUE(runLoopUntil(
        [&] { return nameOwnedOnOwnBus() || application.state() == QProcess::NotRunning; }));
    EXPECT_EQ(application.state(), QProcess::Running);
    application.terminate();
    ASSERT_TRUE(runLoopUntil([&] { return application.state() == QProcess::NotRunning; }));
    EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(application.exitCode(), 0);
    EXPECT_THAT(application.readAllStandardError().toStdString(),
                Not(HasSubstr("no X11 display (")));
}

// Started with the small soft limit of open files some desktops give, the application raises it
// to the hard limit at once.
TEST_F(ProgramTest, RaisesItsOpenFileLimitToTheHardLimit) {
    // A bus of its own: no other instance to hand over to, and none to disturb.
    quorvel::testing::PrivateBus session(quorvel::testing::PrivateBus::Kind::session);
    QProcess application;
    application.setChildProcessModifier([] {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = std::min<rlim_t>(256, limit.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    });
    start(application);
    const auto pid = static_cast<pid_t>(application.processId());
    EXPECT_TRUE(runLoopUntil([&] {
        const auto files = testkit::openFilesOf(pid);
        return !files.softLimit.empty() && files.softLimit == files.hardLimit;
    }));
    application.kill();
    application.waitForFinished();
}

}  // namespace
}  // namespace quorvel
