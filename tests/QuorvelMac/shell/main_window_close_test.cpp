// Closing the main window where the desktop shows no system tray leaves nothing of Pellorim on
// the screen while it goes on locking: the desktop's notification server (dunst) then says so,
// and how to open it again, once per run. With a tray (trayer) the tray icon says as much, and
// closing tells nothing. The real program under openbox; each close is the request a window
// manager sends when the user closes a window.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <string>

#include "QuorvelMac/model/dunst_recorder.hpp"
#include "QuorvelMac/shell/background_notice.hpp"
#include "program_window.hpp"
#include "testkit/dunst_server.hpp"

namespace quorvel::shelltest {
namespace {

// Shows a notification of the test's own; true when dunst took it.
bool showMarker() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call << QStringLiteral("test marker") << 0u << QString() << QStringLiteral("marker")
         << QString() << QStringList() << QVariantMap() << -1;
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, testkit::qtPatienceMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

TEST_F(ProgramUnderWindowManagerTest, ClosingTheMainWindowWithoutATrayTellsOnceThatItGoesOn) {
    struct Case {
        const char* what;
        bool tray;
        int told;  // notifications from Pellorim
    };
    const Case cases[] = {{"without a tray", false, 1}, {"with a tray", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.tray && !testkit::TrayerPanel::installed()) {
            ADD_FAILURE() << "trayer is not installed";
            continue;
        }
        modeltest::DunstRecorder dunst(home.root() / "dunst" / (c.tray ? "tray" : "none"));
        testkit::DunstServer server(dunst.config());
        ASSERT_TRUE(server.waitUntilServing()) << "dunst did not start";
        std::unique_ptr<testkit::TrayerPanel> trayer;
        if (c.tray) {
            trayer = testkit::TrayerPanel::darkTopBar(x11);
            ASSERT_TRUE(trayer) << "trayer did not start";
        }
        ASSERT_NO_FATAL_FAILURE(startFirst());

        // Closed twice, opened again after each close by a later start.
        for (int close = 0; close < 2; ++close) {
            const xcb_window_t window = *mainWindow;
            x11.askToClose(window);
            ASSERT_TRUE(runLoopUntil([&] { return !x11.viewable(window); }));
            ASSERT_TRUE(startAgain()) << "the later start did not hand over";
            ASSERT_TRUE(mainWindowShownAgain()) << "the main window did not come back";
        }
        // The last later start called the program after it had handled the second close, and
        // the program answered after whatever it had asked of dunst for that close: the marker
        // reaches dunst after all of it, and whatever dunst holds then came before it.
        ASSERT_TRUE(showMarker()) << "dunst did not take the marker";
        EXPECT_EQ(modeltest::heldCount(), c.told + 1);
        if (c.told > 0) {
            ASSERT_TRUE(runLoopUntil([&] { return !dunst.shown().empty(); }));
            const auto shown = dunst.shown();
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown.begin()->second,
                      std::string(BackgroundNotice::title) + "\n" + BackgroundNotice::body);
        }
        endFirst();
    }
}

}  // namespace
}  // namespace quorvel::shelltest
