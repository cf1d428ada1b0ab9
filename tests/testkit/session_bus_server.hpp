#pragma once

// A real desktop service started by a test on the session's bus and display, and ended with the
// object: serving once it owns its name on the session bus. Header-only, so that the test kit
// itself stays free of Qt.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <utility>

#include "testkit/qt_wait.hpp"

namespace quorvel::testkit {

class SessionBusServer {
public:
    SessionBusServer(const QString& program, const QStringList& arguments, QString busName)
        : busName_(std::move(busName)) {
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(program, arguments);
    }

    // A server that ignores the request to end is killed: the next test's server must be able
    // to own the bus name.
    ~SessionBusServer() {
        process_.terminate();
        if (!process_.waitForFinished(10'000)) {
            process_.kill();
            process_.waitForFinished(qtPatienceMs);
        }
    }

    SessionBusServer(const SessionBusServer&) = delete;
    SessionBusServer& operator=(const SessionBusServer&) = delete;

    // True once the server owns its name on the session bus.
    bool waitUntilServing() {
        return process_.waitForStarted(qtPatienceMs) && runLoopUntil([this] {
                   return QDBusConnection::sessionBus()
                       .interface()
                       ->isServiceRegistered(busName_)
                       .value();
               });
    }

private:
    QString busName_;
    QProcess process_;
};

}  // namespace quorvel::testkit
