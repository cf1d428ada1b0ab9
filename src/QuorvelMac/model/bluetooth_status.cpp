/*
 * Gives one status line: the daemon's detail first, else its status word, else the waiting text.
 */
#include "QuorvelMac/model/bluetooth_status.hpp"

namespace quorvel {

std::string bluetoothStatusText(const BluetoothStatus& status) {
    if (!status.link)
        return status.detail.value_or("準備中");
    return status.detail.value_or(status.link->word());
}

}  // namespace quorvel
