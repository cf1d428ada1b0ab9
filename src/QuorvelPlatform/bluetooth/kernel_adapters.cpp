/*
 * Checks for an adapter by opening the folder without exceptions: an open error or an empty
 * listing both give false.
 */
#include "QuorvelPlatform/bluetooth/kernel_adapters.hpp"

#include <system_error>

namespace quorvel::bluetooth {

bool kernelListsAdapter(const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::directory_iterator entries(folder, error);
    return !error && entries != std::filesystem::directory_iterator();
}

}  // namespace quorvel::bluetooth
