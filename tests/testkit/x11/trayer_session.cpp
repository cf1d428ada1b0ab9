/*
 * Starts trayer as a dark 200 x 32 bar along the top edge and hands it out only once the display's
 * tray selection has an owner; the object ends the panel.
 */
#include "testkit/x11/trayer_session.hpp"

#include <QStandardPaths>

namespace quorvel::testkit {

bool TrayerSession::installed() {
    return !QStandardPaths::findExecutable("trayer").isEmpty();
}

// A session is returned only after both checks pass; on either failure the half-made session is
// dropped and its destructor ends whatever started.
std::unique_ptr<TrayerSession> TrayerSession::start(X11Harness& x11) {
    std::unique_ptr<TrayerSession> session(new TrayerSession);
    session->process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    session->process_.start(
        "trayer", {"--tint", "0x202020", "--transparent", "true", "--alpha", "0", "--edge", "top",
                   "--align", "left", "--widthtype", "pixel", "--width", "200", "--heighttype",
                   "pixel", "--height", "32"});
    if (!session->process_.waitForStarted(qtPatienceMs))
        return nullptr;
    // Polls until some window owns the tray selection for screen 0, since trayer may not have
    // claimed it yet when its process starts.
    const bool managing =
        runLoopUntil([&] { return x11.selectionOwner("_NET_SYSTEM_TRAY_S0") != XCB_WINDOW_NONE; });
    return managing ? std::move(session) : nullptr;
}

TrayerSession::~TrayerSession() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

}  // namespace quorvel::testkit
