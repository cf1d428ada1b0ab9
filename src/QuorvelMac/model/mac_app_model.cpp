/*
 * Holds the application's state for the views and keeps it in step with the bridge daemon, the
 * stores and the desktop. The constructor fills missing collaborators and loads the open allow
 * windows, then either runs the normal start, which starts the daemon, installs notification
 * observers and reads every store, or fills a fixed demonstration state through the setters alone.
 * Each setter stores a value only when it differs, then emits the signal of every derived value
 * that reads it, so views never hear of a non-change. Failures are logged, and those the user sees
 * are worded through wordFailureForWindow.
 */
#include "QuorvelMac/model/mac_app_model.hpp"

#include <QTimer>
#include <algorithm>

#include "QuorvelMac/model/failure_wording.hpp"
#include "QuorvelMac/model/native_messaging_registrar.hpp"
#include "QuorvelPlatform/logging/failure_report.hpp"
#include "QuorvelPlatform/logging/log_categories.hpp"
#include "QuorvelShared/bridge/ble_local_connection_store.hpp"
#include "QuorvelShared/bridge/ble_local_pairing_session_store.hpp"
#include "QuorvelShared/bridge/mac_link_configuration_store.hpp"
#include "QuorvelShared/unlockstate/allow_window_state_store.hpp"
#include "QuorvelShared/unlockstate/synced_target_state_store.hpp"

namespace quorvel {

// Only windows still open at `now` are kept; one ending exactly at `now` is dropped, since the
// comparison is strict.
LocalAllowWindowStore::LocalAllowWindowStore(const std::map<std::string, Date>& initialWindows,
                                             Date now) {
    for (const auto& [id, until] : initialWindows)
        if (until > now)
            allowUntilByTargetId[id] = until;
}

// Gives the end only while it is strictly after `at`; an unknown target or an ended window gives
// none.
std::optional<Date> LocalAllowWindowStore::allowUntil(const std::string& targetId, Date at) const {
    auto found = allowUntilByTargetId.find(targetId);
    if (found == allowUntilByTargetId.end() || !(found->second > at))
        return std::nullopt;
    return found->second;
}

// The stored map is left as it is: ended entries are skipped here, not removed.
std::map<std::string, Date> LocalAllowWindowStore::activeWindows(Date at) const {
    std::map<std::string, Date> result;
    for (const auto& [id, until] : allowUntilByTargetId)
        if (until > at)
            result[id] = until;
    return result;
}

const std::vector<std::string>& MacAppModel::allowedExtensionIds() {
    // The extension ids the native-messaging manifest admits, built once on the first call and
    // shared by every later one.
    static const std::vector<std::string> ids = {"hfopaiemkcjnbdlgpahfkeimonjcdbla",
                                                 "opnkmjdbcgaehflipkdjacmbnoefhgal"};
    return ids;
}

namespace {

// A null clock becomes the process-wide system clock, held with a no-op deleter so the shared
// pointer never deletes it.
std::shared_ptr<const Clock> clockOrSystem(std::shared_ptr<const Clock> clock) {
    if (clock)
        return clock;
    return std::shared_ptr<const Clock>(&systemClock(), [](const Clock*) {});
}

// The program passes every collaborator; these fill what a caller may leave out.
MacAppModel::Dependencies withDefaults(MacAppModel::Dependencies deps) {
    // Every default is filled here, so the constructor and now() can call deps_.clock->now()
    // without a null check.
    deps.clock = clockOrSystem(std::move(deps.clock));
    if (!deps.userDefaults)
        deps.userDefaults =
            std::make_shared<JsonFilePreferences>(std::string(preferenceDomains::application));
    // An empty list means the registrar's default manifest files, so a caller cannot ask for no
    // manifests this way.
    if (deps.manifestFiles.empty())
        deps.manifestFiles = NativeMessagingRegistrar::defaultManifestFiles();
    return deps;
}

}  // namespace

MacAppModel::MacAppModel(Dependencies dependencies, bool marketingFixture, QObject* parent)
    : QObject(parent),
      deps_(withDefaults(std::move(dependencies))),
      isMarketingFixture_(marketingFixture),
      authorizationStore_(AllowWindowStateStore::load(deps_.clock->now()), deps_.clock->now()),
      setupProgressStore_{deps_.userDefaults} {
    // The first manifest's path is the one the connection state reports; with no manifests the
    // field keeps its default.
    if (!deps_.manifestFiles.empty())
        connection_.nativeHostManifestPath = deps_.manifestFiles.front().string();
    // The demonstration only calls setters: it reads no store, starts no daemon and installs no
    // observer.
    if (isMarketingFixture_)
        startDemonstration();
    else
        startNormal();
}

MacAppModel::~MacAppModel() = default;

Date MacAppModel::now() const {
    return deps_.clock->now();
}

void MacAppModel::startNormal() {
    startBridgeDaemon();
    // Observers go in before the stores are read, so a change posted while they are read still
    // triggers a reload on a later turn.
    installObservers();
    loadTargetsAtStart();
    // The step counts as finished when stored so or when any loaded target is an app; a list
    // holding one app marks it finished and stores that.
    bool finished = setupProgressStore_.appSelectionStepFinished();
    if (!finished)
        for (const auto& target : targets_)
            if (target.kind == MacLockTarget::Kind::macApp)
                finished = true;
    setAppSelectionStepFinished(finished);
    if (finished)
        rememberAppSelectionStepFinished();
    // The list is written back at once, so whatever start settled on, the defaults or the loaded
    // list, is on disk.
    writeTargets(TargetsWrite::listAsItStands);
    reloadSyncedTargets();
    installManifest();
    refreshChromeProfiles();
    loadMacLinkConfiguration();
    refreshLoginItemStatus();
    refreshAccessibilityPermission(false);
    refreshBluetoothStatus();
    // Each window still open gets its expiry scheduled; ended ones were dropped when the store was
    // built.
    for (const auto& [id, until] : authorizationStore_.activeWindows(now()))
        scheduleAuthorizationExpiry(id, until);
}

void MacAppModel::startBridgeDaemon() {
    // No launch in the demonstration or when no launcher was given.
    if (isMarketingFixture_ || !deps_.bridgeDaemon)
        return;
    try {
        deps_.bridgeDaemon->start();
    } catch (const std::exception&) {
        // The sentence is kept so that a later successful start can clear this exact message and
        // no other.
        bridgeDaemonFailure_ =
            std::string("Bluetooth連携を開始できませんでした: ") +
            wordFailureForWindow(lcModel, {"starting the Bluetooth bridge daemon", {}},
                                 std::current_exception(), failureTexts::bridgeDaemonNotStarted);
        setApplicationSelectionMessage(bridgeDaemonFailure_);
        return;
    }
    // The message may since say something else, which stays.
    if (bridgeDaemonFailure_ && applicationSelectionMessage_ == bridgeDaemonFailure_)
        setApplicationSelectionMessage(std::nullopt);
    // The message was cleared above only if it still equals this failure; either way the failure
    // is forgotten after a success.
    bridgeDaemonFailure_.reset();
}

void MacAppModel::installObservers() {
    if (!deps_.notificationCenter)
        return;
    // QPointer lets the delayed work see whether the model was destroyed before it runs.
    QPointer<MacAppModel> self(this);
    // Each handler only starts work on a later turn; a model gone by then does nothing.
    auto later = [self](void (MacAppModel::*operation)()) {
        return [self, operation] {
            QTimer::singleShot(0, self.data(), [self, operation] {
                if (self)
                    (self.data()->*operation)();
            });
        };
    };
    // observe returns the token that keeps observation going, or null when it could not start; the
    // members below hold the tokens for the model's life.
    auto observe = [&](std::string_view name,
                       std::function<void()> handler) -> std::shared_ptr<void> {
        try {
            return deps_.notificationCenter->addObserver(std::string(name), std::move(handler));
        } catch (const std::exception& error) {
            // The model then learns of that change only from its own refreshes.
            reportFailure(lcModel, {"observing " + std::string(name), {}}, error.what());
            return nullptr;
        }
    };
    pairingConfigurationObserver_ =
        observe(BLELocalPairingSessionStore::configurationChangedNotification,
                later(&MacAppModel::loadMacLinkConfiguration));
    bluetoothStatusObserver_ = observe(BLELocalConnectionStore::connectionChangedNotification,
                                       later(&MacAppModel::refreshBluetoothStatus));
    targetSyncObserver_ = observe(SyncedTargetStateStore::changedNotification,
                                  later(&MacAppModel::reloadSyncedTargets));
}

void MacAppModel::reloadSyncedTargets() {
    // A list that cannot be read leaves the targets as they are until it reads again.
    const std::optional<SyncedTargetList> list =
        loadReportingFailure(lcModel, "reading the synced targets",
                             SyncedTargetStateStore::filePath, SyncedTargetStateStore::load);
    if (list)
        applySyncedTargets(*list);
}

void MacAppModel::loadTargetsAtStart() {
    std::vector<MacLockTarget> loaded;
    OperationStep step{"reading the lock targets", {}};
    try {
        // The path goes into the step before loading, so a failure's log line names the file.
        step.file = MacTargetStore::filePath();
        loaded = MacTargetStore::load();
    } catch (const std::exception& error) {
        // The defaults are about to be written over the file: keep the user's list beside it.
        std::string outcome = error.what();
        // A failure to move the file aside is added to the same log line instead of propagating,
        // and the defaults are used all the same.
        try {
            outcome +=
                "; kept aside as " +
                MacTargetStore::moveAside(MacTargetStore::filePath(), now().unixSeconds()).string();
        } catch (const std::exception& failure) {
            outcome += std::string("; keeping it aside failed: ") + failure.what();
        }
        reportFailure(lcModel, step, outcome);
    }
    // An empty list, whether read empty or left empty by a failure, gives the defaults.
    setTargets(loaded.empty() ? defaultTargets() : loaded);
}

void MacAppModel::installManifest() {
    try {
        NativeMessagingRegistrar::installManifest(allowedExtensionIds(), deps_.nativeHostPath,
                                                  deps_.manifestFiles);
    } catch (const std::exception&) {
        // On failure the error is shown and the host status refreshed; on success the status is
        // refreshed before the old error clears.
        setNativeHostInstallError(
            wordFailureForWindow(lcModel, {"writing the browser's native-messaging manifest", {}},
                                 std::current_exception()));
        refreshNativeHostStatus();
        return;
    }
    refreshNativeHostStatus();
    setNativeHostInstallError(std::nullopt);
}

void MacAppModel::loadMacLinkConfiguration() {
    // A configuration that cannot be read leaves the pairing shown as it is until it reads again.
    std::optional<MacLinkConfiguration> configuration;
    // Returns false when the step threw; a successful read may still give none, which is applied
    // below like any other value.
    const bool read = runReportingFailure(lcModel, {"reading the link configuration", {}},
                                          [&](OperationStep& step) {
                                              step.file = MacLinkConfigurationStore::filePath();
                                              configuration = MacLinkConfigurationStore::load();
                                          });
    if (!read)
        return;
    setMacLinkConfiguration(configuration);
    PairingState next = pairing_;
    next.restorePairedDevice(configuration);
    // A configuration usable for unlock requests ends any pairing session in progress: its session
    // id, code, QR URL, expiry and status all clear.
    if (configuration && configuration->isUsableForUnlockRequests()) {
        next.sessionId.reset();
        next.code.reset();
        next.qrURL.reset();
        next.expiresAt.reset();
        next.status.reset();
    }
    setPairing(next);
    ConnectionState connection = connection_;
    // Every configuration read marks the web socket disconnected.
    connection.webSocket = ServiceConnectionStatus::disconnected;
    // An in-place change of a field: observers hear of it even when nothing differs.
    connection_ = connection;
    Q_EMIT connectionChanged();
    Q_EMIT chromeConnectionChanged();
    reloadSyncedTargets();
}

// A fixed display state: three app targets, two recent unlocks, one allow window 755 seconds long,
// a paired phone, a connected link and one connected browser profile.
void MacAppModel::startDemonstration() {
    const Date start = now();
    auto demoApp = [](std::string id, std::string name, std::string bundle, std::string path) {
        MacLockTarget target;
        target.id = std::move(id);
        target.kind = MacLockTarget::Kind::macApp;
        target.displayName = std::move(name);
        target.identifier = std::move(bundle);
        target.applicationURLPath = std::move(path);
        return target;
    };
    setTargets({demoApp("marketing-mail", "メール", "org.gnome.Evolution",
                        "/usr/share/applications/org.gnome.Evolution.desktop"),
                demoApp("marketing-video", "動画", "org.gnome.Totem",
                        "/usr/share/applications/org.gnome.Totem.desktop"),
                demoApp("marketing-chat", "チャット", "org.gnome.Polari",
                        "/usr/share/applications/org.gnome.Polari.desktop")});
    // Times are offsets from start: -1080 s is 18 minutes ago, -3720 s is 62 minutes ago.
    setRecentUnlocks(
        {RecentUnlock{Uuid::random(), "動画", "20分解除", start.addingSeconds(-1080)},
         RecentUnlock{Uuid::random(), "チャット", "5分解除", start.addingSeconds(-3720)}});
    // The demonstration's window lives in its own member, not in the authorization store, and both
    // allow-window signals are emitted by hand.
    marketingAllowWindows_ = {{"marketing-video", start.addingSeconds(755)}};
    Q_EMIT marketingAllowWindowsChanged();
    Q_EMIT allowWindowsChanged();
    setAccessibilityPermissionGranted(true);
    setAppSelectionStepFinished(true);
    PairingState pairing = pairing_;
    pairing.pairedIPhoneName = "iPhone";
    pairing.status = PairingState::Status::connected;
    setPairing(pairing);
    setBluetoothStatus({BluetoothLinkState::connected, "接続済み"});
    setChromeProfiles({ChromeProfile{"marketing", "Chrome", true, start}});
    // Set in place rather than through setConnection, so both connection signals are emitted here.
    connection_.nativeHostInstalled = true;
    Q_EMIT connectionChanged();
    Q_EMIT chromeConnectionChanged();
}

// --- derived values ---

MacSetupStatus MacAppModel::setupStatus() const {
    MacSetupStatus status;
    status.accessibilityPermissionGranted = accessibilityPermissionGranted_;
    status.iPhonePaired = pairing_.pairedIPhoneName.has_value();
    status.appSelectionStepFinished = appSelectionStepFinished_;
    // The browser counts as connected when any one profile is connected; no profiles means not
    // connected.
    for (const auto& profile : chromeProfiles_)
        status.chromeConnected = status.chromeConnected || profile.connected;
    return status;
}

std::string MacAppModel::chromeConnectionSummary() const {
    return setupStatus().chromeConnected ? "Chrome拡張とMacアプリは接続済み"
                                         : "Chrome拡張とMacアプリは未接続";
}

// Three cases in order: a profile connected; the host installed but no profile connected yet; the
// host not installed.
std::string MacAppModel::chromeConnectionDetail() const {
    if (setupStatus().chromeConnected)
        return "Chromeから解除申請を受け取れる状態です。";
    if (connection_.nativeHostInstalled)
        return "Chromeを開き、Pellorim拡張を一度開いてください。";
    return "Chrome連携の準備が完了していません。Macアプリを再起動してください。";
}

// --- setters: store and signal only on a change ---

namespace {
// Assigns only on inequality and reports whether it did; every setter below emits its signals only
// when this returns true.
template <class T>
bool store(T& field, const T& value) {
    if (field == value)
        return false;
    field = value;
    return true;
}
}  // namespace

// The browser detail text reads connection_.nativeHostInstalled, so its signal goes with the
// connection's.
void MacAppModel::setConnection(const ConnectionState& value) {
    if (!store(connection_, value))
        return;
    Q_EMIT connectionChanged();
    Q_EMIT chromeConnectionChanged();
}
// setupStatus reads pairedIPhoneName, so a pairing change also signals setupStatusChanged.
void MacAppModel::setPairing(const PairingState& value) {
    if (!store(pairing_, value))
        return;
    Q_EMIT pairingChanged();
    Q_EMIT setupStatusChanged();
}
// Profiles feed setupStatus and both browser texts, hence three signals.
void MacAppModel::setChromeProfiles(const std::vector<ChromeProfile>& value) {
    if (!store(chromeProfiles_, value))
        return;
    Q_EMIT chromeProfilesChanged();
    Q_EMIT setupStatusChanged();
    Q_EMIT chromeConnectionChanged();
}
void MacAppModel::setTargets(const std::vector<MacLockTarget>& value) {
    if (store(targets_, value))
        Q_EMIT targetsChanged();
}
void MacAppModel::setRecentUnlocks(const std::vector<RecentUnlock>& value) {
    if (store(recentUnlocks_, value))
        Q_EMIT recentUnlocksChanged();
}
void MacAppModel::setOverlay(const std::optional<LockOverlayState>& value) {
    if (store(overlay_, value))
        Q_EMIT overlayChanged();
}
// The permission is part of setupStatus, so its signal follows.
void MacAppModel::setAccessibilityPermissionGranted(bool value) {
    if (!store(accessibilityPermissionGranted_, value))
        return;
    Q_EMIT accessibilityPermissionGrantedChanged();
    Q_EMIT setupStatusChanged();
}
void MacAppModel::setApplicationSelectionMessage(const std::optional<std::string>& value) {
    if (store(applicationSelectionMessage_, value))
        Q_EMIT applicationSelectionMessageChanged();
}
void MacAppModel::setMacLinkConfiguration(const std::optional<MacLinkConfiguration>& value) {
    if (store(macLinkConfiguration_, value))
        Q_EMIT macLinkConfigurationChanged();
}
void MacAppModel::setTargetStoreError(const std::optional<std::string>& value) {
    if (store(targetStoreError_, value))
        Q_EMIT targetStoreErrorChanged();
}
void MacAppModel::setNativeHostInstallError(const std::optional<std::string>& value) {
    if (store(nativeHostInstallError_, value))
        Q_EMIT nativeHostInstallErrorChanged();
}
void MacAppModel::setLoginItemEnabledValue(bool value) {
    if (store(loginItemEnabled_, value))
        Q_EMIT loginItemEnabledChanged();
}
void MacAppModel::setLoginItemError(const std::optional<std::string>& value) {
    if (store(loginItemError_, value))
        Q_EMIT loginItemErrorChanged();
}
void MacAppModel::setLoginItemStatusText(const std::string& value) {
    if (store(loginItemStatusText_, value))
        Q_EMIT loginItemStatusTextChanged();
}
void MacAppModel::setWebTargetsManagedByIOS(bool value) {
    if (store(webTargetsManagedByIOS_, value))
        Q_EMIT webTargetsManagedByIOSChanged();
}
void MacAppModel::setTargetSyncVersion(const std::optional<long long>& value) {
    if (store(targetSyncVersion_, value))
        Q_EMIT targetSyncVersionChanged();
}
void MacAppModel::setTargetSyncError(const std::optional<std::string>& value) {
    if (store(targetSyncError_, value))
        Q_EMIT targetSyncErrorChanged();
}
void MacAppModel::setSettingsRelaxationConfiguration(
    const SettingsRelaxationProtectionConfiguration& value) {
    if (store(settingsRelaxationConfiguration_, value))
        Q_EMIT settingsRelaxationConfigurationChanged();
}
void MacAppModel::setBluetoothStatus(const BluetoothStatus& value) {
    if (store(bluetoothStatus_, value))
        Q_EMIT bluetoothStatusChanged();
}
// The flag is part of setupStatus, so its signal follows.
void MacAppModel::setAppSelectionStepFinished(bool value) {
    if (!store(appSelectionStepFinished_, value))
        return;
    Q_EMIT appSelectionStepFinishedChanged();
    Q_EMIT setupStatusChanged();
}

// Newest first: the row goes at the front stamped with now() and always signals; the returned id
// lets setRecentUnlockStatus find it later.
Uuid MacAppModel::insertRecentUnlock(const std::string& targetName, const std::string& status) {
    const Uuid row = Uuid::random();
    recentUnlocks_.insert(recentUnlocks_.begin(), RecentUnlock{row, targetName, status, now()});
    Q_EMIT recentUnlocksChanged();
    return row;
}

void MacAppModel::setRecentUnlockStatus(const Uuid& row, const std::string& status) {
    const auto entry = std::find_if(recentUnlocks_.begin(), recentUnlocks_.end(),
                                    [&](const RecentUnlock& unlock) { return unlock.id == row; });
    // An unknown row, such as one dropped when setRecentUnlocks replaced the list, or an unchanged
    // status does nothing and emits nothing.
    if (entry == recentUnlocks_.end() || entry->status == status)
        return;
    entry->status = status;
    Q_EMIT recentUnlocksChanged();
}

}  // namespace quorvel
