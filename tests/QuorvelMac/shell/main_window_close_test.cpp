// Closing the main window where the desktop shows no system tray leaves nothing of Pellorim on
// the screen while it goes on locking: the desktop's notification server (dunst) then says so,
// and how to open it again, once per run; with no notification server either, a window of
// Pellorim's own says the same, once per run, and its one button closes it. With a tray (trayer)
// the tray icon says as much, and closing tells nothing. The real program under openbox; each
// close is the request a window manager sends when the user closes a window. The own window is
// found from the X server and read as a screen reader reads it (AT-SPI).
#include <gmock/gmock.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStandardPaths>
#include <QVariantMap>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "QuorvelMac/model/dunst_recorder.hpp"
#include "QuorvelMac/shell/background_notice.hpp"
#include "QuorvelMac/ui/window/notice_window.hpp"
#include "bus/private_bus.hpp"
#include "desktop/accessibility_tree.hpp"
#include "desktop/xtest_input.hpp"
#include "program_window.hpp"
#include "testkit/accessibility_bus.hpp"
#include "testkit/dunst_server.hpp"
#include "testkit/temp_xdg.hpp"

namespace quorvel::shelltest {
namespace {

using Node = testing::AccessibilityTree::Node;

const QString notificationService = QStringLiteral("org.freedesktop.Notifications");
const QString noticeTitle = QString::fromUtf8(ui::NoticeWindow::windowTitle);

// Shows a notification of the test's own; true when dunst took it.
bool showMarker() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        notificationService, QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call << QStringLiteral("test marker") << 0u << QString() << QStringLiteral("marker")
         << QString() << QStringList() << QVariantMap() << -1;
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, testkit::qtPatienceMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

// A session bus for the programs a test starts from now on, which knows dunst as its
// notification server but starts it without a display, so that dunst ends at once: the bus
// answers the first notification with an error. The test process stays on its own bus.
class BusWithoutDisplay {
public:
    explicit BusWithoutDisplay(const std::filesystem::path& folder)
        : previousAddress_(std::getenv("DBUS_SESSION_BUS_ADDRESS")),
          display_(std::getenv("DISPLAY")) {
        const QString dunstProgram = QStandardPaths::findExecutable("dunst");
        EXPECT_FALSE(dunstProgram.isEmpty()) << "dunst is not installed";
        testkit::writeFile(folder / "org.freedesktop.Notifications.service",
                           "[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=" +
                               dunstProgram.toStdString() + "\n");
        ::unsetenv("DISPLAY");
        bus_.emplace(testing::PrivateBus::Kind::session, testing::PrivateBus::Options{{folder}});
        ::setenv("DISPLAY", display_.c_str(), 1);
    }
    ~BusWithoutDisplay() {
        bus_.reset();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", previousAddress_.c_str(), 1);
    }
    BusWithoutDisplay(const BusWithoutDisplay&) = delete;
    BusWithoutDisplay& operator=(const BusWithoutDisplay&) = delete;

private:
    std::string previousAddress_;
    std::string display_;
    std::optional<testing::PrivateBus> bus_;
};

class MainWindowCloseTest : public ProgramUnderWindowManagerTest {
protected:
    // The windows of the first QuorvelMac, as the window manager manages them, titled as its own
    // window that tells.
    std::vector<xcb_window_t> noticeWindows() {
        std::vector<xcb_window_t> found;
        for (const xcb_window_t client : x11.managedClients()) {
            if (x11.processOf(client) == static_cast<pid_t>(first.processId()) &&
                x11.title(client) == noticeTitle.toStdString())
                found.push_back(client);
        }
        return found;
    }

    // Pellorim's own window after the first close, once on the screen and in front.
    std::optional<xcb_window_t> shownNotice() {
        std::optional<xcb_window_t> notice;
        EXPECT_TRUE(runLoopUntil([&] {
            const auto windows = noticeWindows();
            if (windows.size() == 1 && x11.viewable(windows.front()))
                notice = windows.front();
            return notice.has_value();
        })) << "no window of Pellorim's own tells";
        if (notice) {
            EXPECT_TRUE(runLoopUntil([&] { return x11.active() == *notice; }))
                << "the front window is \"" << x11.title(x11.active()) << "\"";
        }
        return notice;
    }

    // Pellorim's own window, closed as the window manager closes a window.
    void closeTheNotice() {
        const std::optional<xcb_window_t> notice = shownNotice();
        ASSERT_TRUE(notice);
        x11.askToClose(*notice);
        ASSERT_TRUE(runLoopUntil([&] { return !x11.viewable(*notice); }))
            << "the window that tells did not close";
    }

    // Pellorim's own window after the first close: on the screen, in front, with the
    // notification's texts; its one button, clicked with the real pointer, closes it.
    void readAndCloseTheNotice(testing::AccessibilityTree& tree) {
        ASSERT_TRUE(shownNotice());

        std::optional<Node> application;
        ASSERT_TRUE(runLoopUntil([&] {
            return (application = tree.application(static_cast<pid_t>(first.processId())))
                .has_value();
        })) << "QuorvelMac did not show in the accessibility tree";
        std::optional<Node> window;
        ASSERT_TRUE(runLoopUntil([&] {
            for (const Node& child : tree.children(*application)) {
                if (tree.name(child) == noticeTitle && !tree.extents(child).isEmpty())
                    window = child;
            }
            return window.has_value();
        })) << "the window that tells is not in the accessibility tree";
        std::vector<std::string> labels;
        for (const Node& label :
             tree.findAll(*window, [&](const Node& node) { return tree.role(node) == "label"; }))
            labels.push_back(tree.name(label).toStdString());
        EXPECT_THAT(labels,
                    ::testing::ElementsAre(BackgroundNotice::title, BackgroundNotice::body));
        const std::vector<Node> buttons = tree.findAll(
            *window, [&](const Node& node) { return tree.role(node) == "push button"; });
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(tree.name(buttons.front()), QStringLiteral("OK"));

        const QRect button = tree.extents(buttons.front());
        testing::XTestInput().click(button.center().x(), button.center().y());
        ASSERT_TRUE(runLoopUntil([&] { return noticeWindows().empty(); }))
            << "the button did not close the window that tells";
    }
};

TEST_F(MainWindowCloseTest, ClosingTheMainWindowWithoutATrayTellsOnceThatItGoesOn) {
    enum class Told { nothing, byNotification, byOwnWindow };
    enum class Server {
        dunst,
        none,
        // The bus knows dunst but cannot start it: its session lacks the display, as a session
        // bus does that a window manager started alone never told of it.
        cannotStart,
    };
    struct Case {
        const char* what;
        bool tray;
        Server server;
        Told told;
    };
    const Case cases[] = {
        {"without a tray", false, Server::dunst, Told::byNotification},
        {"with a tray", true, Server::dunst, Told::nothing},
        {"without a tray or a notification server", false, Server::none, Told::byOwnWindow},
        {"without a tray, with a notification server that cannot start", false, Server::cannotStart,
         Told::byOwnWindow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.tray && !testkit::TrayerPanel::installed()) {
            ADD_FAILURE() << "trayer is not installed";
            continue;
        }
        std::unique_ptr<modeltest::DunstRecorder> dunst;
        std::unique_ptr<testkit::DunstServer> server;
        std::optional<BusWithoutDisplay> unstartable;
        if (c.server == Server::cannotStart) {
            // Only the programs meet this bus; the test reads their windows from X.
            unstartable.emplace(home.root() / "unstartable");
        } else if (c.server == Server::dunst) {
            dunst = std::make_unique<modeltest::DunstRecorder>(home.root() / "dunst" /
                                                               (c.tray ? "tray" : "none"));
            server = std::make_unique<testkit::DunstServer>(dunst->config());
            ASSERT_TRUE(server->waitUntilServing()) << "dunst did not start";
        } else {
            // The session bus (the suite's own) starts no service: once the last case's dunst
            // has left it, no server is there and none can be started.
            QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
            ASSERT_TRUE(runLoopUntil(
                [&] { return !bus->isServiceRegistered(notificationService).value(); }));
            ASSERT_FALSE(bus->activatableServiceNames().value().contains(notificationService));
        }
        std::unique_ptr<testkit::AccessibilityBus> accessibility;
        std::unique_ptr<testing::AccessibilityTree> tree;
        if (c.server == Server::none) {
            accessibility = std::make_unique<testkit::AccessibilityBus>();
            ASSERT_TRUE(accessibility->waitUntilServing()) << "the accessibility bus did not start";
            tree = std::make_unique<testing::AccessibilityTree>();
        }
        std::unique_ptr<testkit::TrayerPanel> trayer;
        if (c.tray) {
            trayer = testkit::TrayerPanel::darkTopBar(x11);
            ASSERT_TRUE(trayer) << "trayer did not start";
        }
        ASSERT_NO_FATAL_FAILURE(startFirst(QProcess::ForwardedChannels, [](auto& environment) {
            environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        }));

        // Closed twice, opened again after each close by a later start.
        for (int close = 0; close < 2; ++close) {
            const xcb_window_t window = *mainWindow;
            x11.askToClose(window);
            ASSERT_TRUE(runLoopUntil([&] { return !x11.viewable(window); }));
            if (c.told == Told::byOwnWindow && close == 0) {
                if (tree) {
                    ASSERT_NO_FATAL_FAILURE(readAndCloseTheNotice(*tree));
                } else {
                    ASSERT_NO_FATAL_FAILURE(closeTheNotice());
                }
            }
            ASSERT_TRUE(startAgain()) << "the later start did not hand over";
            ASSERT_TRUE(mainWindowShownAgain()) << "the main window did not come back";
        }
        // A window that told would have been mapped before the main window was unmapped, before
        // the later start: once the window manager has handled all that, it manages it.
        ASSERT_TRUE(x11.windowManagerRoundTrip()) << "openbox did not answer";
        EXPECT_THAT(noticeWindows(), ::testing::IsEmpty());
        if (c.server == Server::dunst) {
            // The last later start called the program after it had handled the second close,
            // and the program answered after whatever it had asked of dunst for that close: the
            // marker reaches dunst after all of it, and whatever dunst holds then came before it.
            const int told = c.told == Told::byNotification ? 1 : 0;
            ASSERT_TRUE(showMarker()) << "dunst did not take the marker";
            EXPECT_EQ(modeltest::heldCount(), told + 1);
            if (told > 0) {
                ASSERT_TRUE(runLoopUntil([&] { return !dunst->shown().empty(); }));
                const auto shown = dunst->shown();
                ASSERT_EQ(shown.size(), 1u);
                EXPECT_EQ(shown.begin()->second,
                          std::string(BackgroundNotice::title) + "\n" + BackgroundNotice::body);
            }
        }
        endFirst();
    }
}

}  // namespace
}  // namespace quorvel::shelltest
