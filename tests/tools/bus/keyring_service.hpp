#pragma once

// A Secret Service for a private session bus: a folder with a service file that has the bus start
// a gnome-keyring of its own on first use. Its files live in the folder, and its login collection
// is created unlocked with a throw-away password, so nothing ever prompts and the user's own
// keyring is never touched. It ends with the bus it serves. Without a login collection it has no
// default keyring at all, as a session whose keyring was never set up.
#include <filesystem>

namespace quorvel::testing {

class KeyringService {
public:
    enum class LoginCollection { unlocked, none };

    // Writes the service file; throws std::system_error when the folder cannot be made.
    explicit KeyringService(LoginCollection login = LoginCollection::unlocked);
    ~KeyringService();
    KeyringService(const KeyringService&) = delete;
    KeyringService& operator=(const KeyringService&) = delete;

    // For PrivateBus::Options::serviceFolders.
    std::filesystem::path serviceFolder() const { return folder_ / "services"; }

private:
    std::filesystem::path folder_;
};

}  // namespace quorvel::testing
