#pragma once

// Whether the kernel knows a Bluetooth adapter at all. bluetoothd's own service unit starts only
// when /sys/class/bluetooth exists, so on a computer without an adapter a request that the bus
// start BlueZ is never answered until the bus gives up on it: the kernel is asked instead.
#include <filesystem>

namespace quorvel::bluetooth {

inline const std::filesystem::path kernelAdapterFolder = "/sys/class/bluetooth";

// True when `folder` lists at least one adapter (hci0, …); false when it is missing, empty or
// cannot be read.
bool kernelListsAdapter(const std::filesystem::path& folder = kernelAdapterFolder);

}  // namespace quorvel::bluetooth
