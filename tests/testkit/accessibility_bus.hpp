#pragma once

// The desktop's accessibility bus (at-spi-bus-launcher, from Debian's at-spi2-core), started by a
// test on the session's bus and display and ended with the object, so that the test reads a
// program's windows as a screen reader does (desktop/accessibility_tree.hpp). For the suites
// whose session bus starts no service on demand. Header-only, so that the test kit itself stays
// free of Qt.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>

#include "testkit/qt_wait.hpp"

namespace quorvel::testkit {

class AccessibilityBus {
public:
    AccessibilityBus() {
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start("/usr/libexec/at-spi-bus-launcher", {});
    }

    // The launcher ends the bus it started when it ends.
    ~AccessibilityBus() {
        process_.terminate();
        if (!process_.waitForFinished(10'000)) {
            process_.kill();
            process_.waitForFinished(qtPatienceMs);
        }
    }

    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // True once the launcher owns its name on the session bus.
    bool waitUntilServing() {
        return process_.waitForStarted(qtPatienceMs) && runLoopUntil([] {
                   return QDBusConnection::sessionBus()
                       .interface()
                       ->isServiceRegistered("org.a11y.Bus")
                       .value();
               });
    }

private:
    QProcess process_;
};

}  // namespace quorvel::testkit
