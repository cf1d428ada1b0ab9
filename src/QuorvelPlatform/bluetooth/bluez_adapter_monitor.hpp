#pragma once

// Follows the Bluetooth adapter through BlueZ: who owns the name org.bluez, which adapter its
// object manager lists (the first by path, not a fixed hci0) and that adapter's Powered property.
//   while that is being found out          -> unknown
//   no owner of org.bluez at start         -> BlueZ is started through D-Bus activation, as its
//                                             own clients start it, once; the owner watch
//                                             takes over once it owns the name
//   nothing can start it (ServiceUnknown),
//   or the kernel lists no adapter         -> unsupported (at once, while the start is asked)
//   no system bus, BlueZ fails to start,
//   or it fails to answer                  -> unreadable
//   the owner went away                    -> resetting; a new owner is waited for, never
//                                             started: bluetoothd stopped on purpose stays
//                                             stopped, and one that dies at once is not
//                                             started again and again
//   still no owner after ownerPatience     -> unreadable, or unsupported when the kernel
//                                             lists no adapter; a later owner is taken over
//   no adapter                             -> unsupported
//   BlueZ refuses us (access denied)       -> unauthorized
//   Powered false / true                   -> poweredOff / poweredOn
// Every call is asynchronous; replies that an owner change made stale are dropped. Whatever the
// bus answered instead of BlueZ is reported on quorvel.bluez, with the bus's address.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "QuorvelPlatform/bluetooth/ble_peripheral.hpp"
#include "QuorvelPlatform/bluetooth/kernel_adapters.hpp"

namespace quorvel::bluetooth {

class BlueZAdapterMonitor final : public QObject {
    Q_OBJECT

public:
    // `changed` runs on every change of state, never from inside start(). `bus` is the system
    // bus, where BlueZ lives; `kernelAdapters` the kernel's list of Bluetooth adapters.
    BlueZAdapterMonitor(QDBusConnection bus, std::function<void(AdapterState)> changed,
                        std::filesystem::path kernelAdapters = kernelAdapterFolder,
                        QObject* parent = nullptr);

    // How long a lost owner is reported as resetting: a bluetoothd that restarts takes its name
    // back well within it.
    static constexpr std::chrono::seconds ownerPatience{5};

    void start();
    AdapterState state() const { return state_; }
    // The adapter in use; empty unless one was found.
    const QString& adapterPath() const { return adapterPath_; }
    // The unique bus name of bluetoothd, the only peer whose calls we serve; empty when unknown.
    const QString& owner() const { return owner_; }

private Q_SLOTS:
    void onOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void onPropertiesChanged(const QDBusMessage& message);
    void onInterfacesChanged(const QDBusMessage& message);

private:
    // Whether a missing owner is started: only by the first finding out, so that a BlueZ that
    // starts without taking its name is not started again.
    enum class Activation { allowed, done };

    void findOwner(Activation activation);
    void startBlueZ();
    void ownerStayedAway();
    // Whether the kernel lists an adapter; says so when it does not.
    bool kernelHasAdapter() const;
    void queryAdapters();
    void takeObjects(const QDBusMessage& reply);
    // Reports what the bus answered in place of BlueZ and settles on `state`.
    void cannotUse(const char* what, const QDBusMessage& reply, AdapterState state);
    void setState(AdapterState state);

    QDBusConnection bus_;
    std::function<void(AdapterState)> changed_;
    std::filesystem::path kernelAdapters_;
    QDBusServiceWatcher watcher_;
    // Runs from the loss of the owner until a new one comes.
    QTimer ownerDeadline_;
    AdapterState state_ = AdapterState::unknown;
    QString adapterPath_;
    bool hasOwner_ = false;
    QString owner_;
    std::uint64_t generation_ = 0;
};

}  // namespace quorvel::bluetooth
