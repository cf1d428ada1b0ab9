#pragma once

// trayer, a real XEmbed system tray, managing the current display's tray for the object's
// lifetime: a bar 200 x 32 pixels along the top of the screen, tinted dark and naming no colour
// for its icons (no _NET_SYSTEM_TRAY_COLORS); its slots are taller than wide.
#include <QProcess>
#include <memory>

#include "testkit/x11/x11_harness.hpp"

namespace quorvel::testkit {

class TrayerSession {
public:
    static bool installed();
    // No value when it did not start or never took the tray's selection.
    static std::unique_ptr<TrayerSession> start(X11Harness& x11);
    ~TrayerSession();

private:
    QProcess process_;
};

}  // namespace quorvel::testkit
