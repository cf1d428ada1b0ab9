// The fake bluetoothd as a program of its own, for a bus to start on demand: a service file of
// the test's names it for org.bluez, and the bus starts it when someone asks for that name, as a
// desktop's system bus starts the real one. It serves the bus that started it (the address the
// bus gives its services) with one powered adapter, and ends with that bus. Given
// "--ends-once-named" it ends as soon as it owns org.bluez instead, as a bluetoothd that fails
// right after its start.
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSocketNotifier>
#include <QString>
#include <QtGlobal>

#include "QuorvelPlatform/process/process_descriptor.hpp"
#include "bluez/fake_bluez.hpp"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QString address = qEnvironmentVariable("DBUS_STARTER_ADDRESS");
    if (address.isEmpty())
        qFatal("quorvel-fake-bluetoothd: started by no bus (DBUS_STARTER_ADDRESS is not set)");
    quorvel::testing::FakeBlueZ bluez(address);
    if (QCoreApplication::arguments().contains(QStringLiteral("--ends-once-named")))
        ::_exit(0);  // at once, as a crash would
    // A service the bus started outlives the bus: this one watches the bus's process instead.
    const QDBusMessage reply = bluez.bus().call(
        QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"))
        << QStringLiteral("org.freedesktop.DBus"));
    const int busProcess =
        quorvel::openProcessDescriptor(static_cast<pid_t>(reply.arguments().value(0).toUInt()));
    if (reply.type() != QDBusMessage::ReplyMessage || busProcess < 0)
        qFatal("quorvel-fake-bluetoothd: cannot watch the bus that started it");
    QSocketNotifier busEnded(busProcess, QSocketNotifier::Read);
    QObject::connect(&busEnded, &QSocketNotifier::activated, &application, &QCoreApplication::quit);
    return QCoreApplication::exec();
}
