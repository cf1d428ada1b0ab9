#pragma once
// The bridge daemon's Bluetooth link as the views show it.
#include <optional>
#include <string>

#include "QuorvelShared/messages/bluetooth_link_status.hpp"

namespace quorvel {

struct BluetoothStatus {
    // None until the status file reads: no daemon has written it yet, or it cannot be read.
    std::optional<BluetoothLinkStatus> link;
    // The daemon's own sentence on the state, when it wrote one. Without a link, why the status
    // cannot be known, when that is known: none means it is still being prepared.
    std::optional<std::string> detail;

    bool isConnected() const { return link && link->state() == BluetoothLinkState::connected; }

    friend bool operator==(const BluetoothStatus&, const BluetoothStatus&) = default;
};

// One line: the detail, else the daemon's status word, else "準備中" while nothing is known.
std::string bluetoothStatusText(const BluetoothStatus& status);

}  // namespace quorvel
