/*
 * Holds the helpers that the BlueZ code shares. They register the D-Bus metatypes once, give the
 * system bus address for reports, build method calls that never have the bus start bluetoothd, and
 * map a write result to the error name bluetoothd understands.
 */
#include "QuorvelPlatform/bluetooth/bluez_dbus.hpp"

#include <QDBusMetaType>
#include <QtGlobal>
#include <mutex>

namespace quorvel::bluetooth::bluez {

void registerDBusTypes() {
    static std::once_flag once;
    // call_once runs the registration a single time, even when several peripherals or threads call
    // it.
    std::call_once(once, [] {
        qDBusRegisterMetaType<InterfaceMap>();
        qDBusRegisterMetaType<ManagedObjects>();
    });
}

QString systemBusAddress() {
    const QString given = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    return given.isEmpty() ? QStringLiteral("unix:path=/run/dbus/system_bus_socket") : given;
}

QDBusMessage methodCall(const QString& path, const QString& interface, const QString& member) {
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, path, interface, member);
    // This clears the message flag that would otherwise ask the bus to activate org.bluez when
    // nobody owns it.
    call.setAutoStartService(false);
    return call;
}

QString errorNameForWriteResult(AttResult result) {
    switch (result) {
        case AttResult::success:
            return {};
        case AttResult::requestNotSupported:
            return errorNotSupported;
        case AttResult::unlikelyError:
            break;
    }
    // unlikelyError and any value outside the listed cases both end here.
    return errorUnlikely;
}

}  // namespace quorvel::bluetooth::bluez
