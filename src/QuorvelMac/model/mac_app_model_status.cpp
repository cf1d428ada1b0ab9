// Status refreshers: the bridge's status file, the browser profiles, the login item, the
// accessibility check and the browser manifest.
#include <stdexcept>

#include "QuorvelMac/model/failure_wording.hpp"
#include "QuorvelMac/model/mac_app_model.hpp"
#include "QuorvelPlatform/logging/failure_report.hpp"
#include "QuorvelPlatform/logging/log_categories.hpp"
#include "QuorvelShared/bridge/ble_local_connection_store.hpp"
#include "QuorvelShared/bridge/chrome_profile_connection_store.hpp"
#include "QuorvelShared/support/files.hpp"

namespace quorvel {

namespace {

constexpr double profileConnectedWithinSeconds = 10.0;

const char* loginItemStatusWord(LoginItem::Status status) {
    switch (status) {
        case LoginItem::Status::notRegistered:
            return "not registered";
        case LoginItem::Status::enabled:
            return "enabled";
        case LoginItem::Status::requiresApproval:
            return "requires approval";
        case LoginItem::Status::notFound:
            return "not found";
    }
    return "unknown";
}

}  // namespace

void MacAppModel::refreshBluetoothStatus() {
    // Until the daemon's status reads, the link is not known. Where the status cannot be there
    // (the file does not read, or the daemon cannot write it into the shared folder), the line
    // says why, rather than that the link is still being prepared: that would never end.
    OperationStep step{"reading the Bluetooth status", {}};
    std::optional<BLELocalConnectionSnapshot> snapshot;
    try {
        step.file = BLELocalConnectionStore::filePath();
        snapshot = BLELocalConnectionStore::load();
    } catch (const std::exception&) {
        setBluetoothStatus({std::nullopt, wordFailureForWindow(lcModel, bluetoothStatusFailure_,
                                                               step, std::current_exception())});
        return;
    }
    if (snapshot) {
        bluetoothStatusFailure_.ended();
        setBluetoothStatus({snapshot->status, snapshot->detail});
        return;
    }
    const auto refusal = failureTexts::folderRefusesFiles(step.file.parent_path());
    if (!refusal) {
        bluetoothStatusFailure_.ended();
        setBluetoothStatus({});
        return;
    }
    const std::string sentence = failureTexts::bluetoothStatusNotShared + *refusal;
    reportFailure(lcModel, bluetoothStatusFailure_, step,
                  "no status, and no file can be made in its folder; shown: " + sentence);
    setBluetoothStatus({std::nullopt, sentence});
}

void MacAppModel::refreshChromeProfiles() {
    // Profiles that cannot be read are shown as none connected.
    const std::vector<ChromeProfileConnection> records = loadReportingFailure(
        lcModel, chromeProfilesFailure_, "reading the browser profiles",
        ChromeProfileConnectionStore::filePath, ChromeProfileConnectionStore::load);
    std::vector<ChromeProfile> profiles;
    for (const auto& record : records)
        profiles.push_back({record.profileId, record.displayName,
                            record.isConnected(now(), profileConnectedWithinSeconds),
                            record.lastSeenAt});
    setChromeProfiles(profiles);
}

void MacAppModel::refreshLoginItemStatus() {
    // A failure told of an earlier attempt, in the state things were in then; what stands in the
    // way now may differ, and the switch shows the state as it is. The next change tells afresh.
    setLoginItemError(std::nullopt);
    readLoginItemStatus();
}

void MacAppModel::readLoginItemStatus() {
    if (!deps_.loginItem) {
        setLoginItemEnabledValue(false);
        setLoginItemStatusText("unknown");
        return;
    }
    const LoginItem::Status status = deps_.loginItem->status();
    setLoginItemEnabledValue(status == LoginItem::Status::enabled);
    setLoginItemStatusText(loginItemStatusWord(status));
}

void MacAppModel::setLoginItemEnabled(bool enabled) {
    try {
        if (!deps_.loginItem)
            throw std::logic_error("no login item service was given");
        if (enabled)
            deps_.loginItem->registerItem();
        else
            deps_.loginItem->unregisterItem();
        setLoginItemError(std::nullopt);
    } catch (const std::exception&) {
        const OperationStep step{enabled ? "registering the login item" : "removing the login item",
                                 {}};
        setLoginItemError(failureTexts::loginItemNotChanged +
                          wordFailureForWindow(lcModel, step, std::current_exception()));
    }
    readLoginItemStatus();
}

bool MacAppModel::refreshAccessibilityPermission(bool prompt) {
    if (isMarketingFixture_) {
        setAccessibilityPermissionGranted(true);
        return true;
    }
    setAccessibilityPermissionGranted(deps_.accessibility &&
                                      deps_.accessibility->isTrusted(prompt));
    return accessibilityPermissionGranted_;
}

void MacAppModel::refreshNativeHostStatus() {
    // Changes of a field in place: observers hear of them even when nothing differs.
    connection_.nativeHostManifestPath =
        deps_.manifestFiles.empty() ? std::string() : deps_.manifestFiles.front().string();
    connection_.nativeHostInstalled =
        !deps_.manifestFiles.empty() && files::exists(deps_.manifestFiles.front());
    Q_EMIT connectionChanged();
    Q_EMIT chromeConnectionChanged();
}

void MacAppModel::openAccessibilitySettings() {
    if (deps_.accessibility)
        deps_.accessibility->openSettings();
}

}  // namespace quorvel
