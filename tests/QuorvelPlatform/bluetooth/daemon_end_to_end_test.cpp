// The real QuorvelNativeHost --ble-bridge-daemon on the private system bus, against the fake
// BlueZ and the simulated phone: the whole road from the mailbox to the phone and back.
#include <gtest/gtest.h>

#include <QProcess>
#include <cmath>
#include <filesystem>

#include "QuorvelPlatform/bluetooth/kernel_adapters.hpp"
#include "QuorvelPlatform/keychain/secret_service_keychain.hpp"
#include "QuorvelPlatform/notifications/dbus_notification_poster.hpp"
#include "QuorvelShared/bridge/ble_local_bridge_store.hpp"
#include "QuorvelShared/bridge/ble_local_connection_store.hpp"
#include "QuorvelShared/bridge/ble_local_pairing_session_store.hpp"
#include "QuorvelShared/bridge/mac_link_configuration_store.hpp"
#include "QuorvelShared/crypto/unlock_context_signing.hpp"
#include "QuorvelShared/devicekeys/keychain_device_key_store.hpp"
#include "QuorvelShared/support/clock.hpp"
#include "QuorvelShared/support/notifications.hpp"
#include "QuorvelShared/support/uuid.hpp"
#include "QuorvelShared/unlockstate/synced_target_state_store.hpp"
#include "bluez/daemon_process.hpp"
#include "bluez/phone_protocol.hpp"
#include "bluez_test_support.hpp"
#include "testkit/link_status_wait.hpp"
#include "testkit/temp_xdg.hpp"

#ifdef QUORVEL_NATIVE_HOST

namespace quorvel::testing {
namespace {

using Kind = BLELocalPrototypeMessageKind;

const QString phonePath = QStringLiteral("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_01");

// Drops the fraction of the current time before adding, so every date built here is a whole number
// of seconds. Example: a reference-date time of 1000.7 with seconds = 30 gives 1030.0.
Date wholeSecondsFromNow(double seconds) {
    return Date{std::floor(systemClock().now().secondsSinceReferenceDate) + seconds};
}

// Both the GATT service's UUID property and the advertisement's ServiceUUIDs are compared against
// the lowercase form of the expected UUID.
QString lower(const std::string& text) {
    return QString::fromStdString(text).toLower();
}

// Each test gets its own temporary XDG home, a newly generated phone identity and a new mac device
// id, so the stores it writes start empty and no ids are shared between tests.
class DaemonEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        installDBusNotificationPoster();
        bluez = std::make_unique<FakeBlueZ>(QString::fromStdString(privateSystemBusAddress));
    }

    void TearDown() override {
        // A daemon that is still running gets its standard input closed and is given the loop's
        // wait to end. Only if it is still running after that is it killed. Either way, its exit
        // code is expected to be 0.
        if (daemon.state() != QProcess::NotRunning) {
            daemon.closeWriteChannel();
            if (!testkit::runLoopUntil([&] { return daemon.state() == QProcess::NotRunning; })) {
                daemon.kill();
                daemon.waitForFinished();
            }
            EXPECT_EQ(daemon.exitCode(), 0);
        }
        // The phone is destroyed before the fake it was built from.
        phone.reset();
        bluez.reset();
    }

    void startDaemon() {
        // An ASSERT inside a void helper returns only from the helper; callers go on to
        // waitForService, which then fails on its own.
        ASSERT_TRUE(startBridgeDaemon(daemon, QStringLiteral(QUORVEL_NATIVE_HOST)));
    }

    // Saves a link that pairs macDeviceId with this phone identity's signing and encryption keys.
    // The daemon then advertises the per-mac service UUID instead of the default one.
    void saveLink() {
        MacLinkConfigurationStore::save({"https://api.example.com", "", macDeviceId,
                                         identity.iosDeviceId, identity.signingPublicKeyBase64(),
                                         identity.encryptionPublicKeyBase64(), 600, 120});
    }

    // Until the daemon's application and advertisement carry this service UUID.
    bool waitForService(const std::string& serviceUUID) {
        return testkit::runLoopUntil([&] {
            const auto& app = bluez->application();
            const auto& ad = bluez->advertisement();
            // Both must agree: the service object at the application's servicePath carries the
            // UUID, and the advertisement lists exactly that one UUID and no other.
            return app && ad &&
                   app->objects.value(QDBusObjectPath(app->servicePath))
                           .value(bluetooth::bluez::gattServiceInterface)
                           .value("UUID")
                           .toString() == lower(serviceUUID) &&
                   ad->properties.value("ServiceUUIDs").toStringList() ==
                       QStringList{lower(serviceUUID)};
        });
    }

    // Subscribes the phone and waits for the state-refresh request every subscription brings.
    void connectPhone() {
        // Every subscription makes the daemon send a state-refresh request, so seeing one proves
        // the subscription reached it.
        phone = std::make_unique<SimulatedPhone>(*bluez, phonePath, 185);
        phone->subscribe();
        ASSERT_TRUE(
            testkit::runLoopUntil([&] { return received(Kind::stateRefreshRequest).has_value(); }));
    }

    std::optional<BLELocalPrototypeWireMessage> received(
        Kind kind, const std::optional<std::string>& requestId = {}) {
        // Returns the first match in arrival order. Without a requestId, any message of the kind
        // matches.
        for (const auto& message : phone->wireMessages()) {
            if (message.kind == kind && (!requestId || message.requestId == requestId))
                return message;
        }
        return std::nullopt;
    }

    // Sends and waits for every frame's answer; returns the last one.
    std::uint8_t send(const BLELocalPrototypeWireMessage& message) {
        // The count taken before sending lets the check below require at least one new write
        // result. The last result is the answer to the message's final frame.
        const std::size_t before = phone->writeResults().size();
        phone->sendMessage(message);
        EXPECT_TRUE(testkit::runLoopUntil([&] { return !phone->writesPending(); }));
        EXPECT_GT(phone->writeResults().size(), before);
        return phone->writeResults().back();
    }

    std::string requestUnlock() {
        const std::string requestId = "req_" + newUuidText();
        // The request is saved to the store before the notification is posted, so the daemon finds
        // it when the notification wakes it.
        BLELocalBridgeStore::saveRequest(
            {requestId,
             BLELocalPrototypeWireMessage::unlockRequest(requestId, "sealed-context",
                                                         wholeSecondsFromNow(3600),
                                                         wholeSecondsFromNow(30), macDeviceId),
             60});
        postNotification(BLELocalBridgeStore::requestNotification);
        return requestId;
    }

    testkit::TempXdgHome home;
    PhoneIdentity identity = PhoneIdentity::generate("ios_" + newUuidText());
    std::string macDeviceId = "mac_" + newUuidText();
    std::unique_ptr<FakeBlueZ> bluez;
    std::unique_ptr<SimulatedPhone> phone;
    QProcess daemon;
};

TEST_F(DaemonEndToEnd, UnlockRequestReachesThePhoneAndTheSignedApprovalComesBackAsSigned) {
    saveLink();
    startDaemon();
    ASSERT_TRUE(waitForService(BLELocalAdvertisementIdentity::serviceUUID(macDeviceId)));
    connectPhone();

    const std::string requestId = requestUnlock();
    ASSERT_TRUE(testkit::runLoopUntil(
        [&] { return received(Kind::unlockRequest, requestId).has_value(); }));
    // The request the phone got names the mac it came from.
    EXPECT_EQ(received(Kind::unlockRequest, requestId)->macDeviceId, macDeviceId);

    const auto receipt = phone::unlockReceipt(identity, requestId);
    // A receipt leaves the response stored but not completed. Only the approval below completes
    // it.
    EXPECT_EQ(send(receipt), 0x00);
    ASSERT_TRUE(testkit::runLoopUntil([&] {
        const auto response = BLELocalBridgeStore::loadResponse(requestId);
        return response && !response->completed && response->message == receipt;
    }));

    const Date until = wholeSecondsFromNow(600);
    const auto approval = phone::unlockApproval(identity, requestId, 600, until);
    EXPECT_EQ(send(approval), 0x00);
    std::optional<BLELocalBridgeResponse> response;
    ASSERT_TRUE(testkit::runLoopUntil([&] {
        response = BLELocalBridgeStore::loadResponse(requestId);
        return response && response->completed;
    }));
    // The stored response must be the approval as the phone sent it, so the requester verifies the
    // phone's own signature and not a copy the daemon built.
    ASSERT_EQ(response->message, approval);
    EXPECT_FALSE(response->error.has_value());
    // The requester's own check decides, over exactly what the phone signed.
    EXPECT_TRUE(UnlockContextCrypto::verifyApprovalSignature(
        *response->message->approvalSignature, {requestId, 600, until, identity.iosDeviceId},
        identity.signingPublicKeyBase64()));

    // The same approval again answers nothing pending: refused, never written as a response.
    EXPECT_EQ(send(approval), 0x0E);
    // The refused replay leaves the stored response exactly as it was.
    EXPECT_EQ(BLELocalBridgeStore::loadResponse(requestId), response);
    EXPECT_EQ(phone->frameErrors(), 0);
    EXPECT_TRUE(bluez->problems().isEmpty()) << bluez->problems().join("; ").toStdString();
}

TEST_F(DaemonEndToEnd, ApprovalForARequestNobodyMadeIsRefusedAndNotWritten) {
    saveLink();
    startDaemon();
    ASSERT_TRUE(waitForService(BLELocalAdvertisementIdentity::serviceUUID(macDeviceId)));
    connectPhone();
    // This id was never saved as a request, so the approval answers nothing the daemon is waiting
    // on.
    const std::string requestId = "req_" + newUuidText();
    EXPECT_EQ(send(phone::unlockApproval(identity, requestId, 600, wholeSecondsFromNow(600))),
              0x0E);
    EXPECT_FALSE(BLELocalBridgeStore::loadResponse(requestId).has_value());
}

// A write of no bytes carries no value: "request not supported", unlike a frame the daemon
// cannot read.
TEST_F(DaemonEndToEnd, AZeroLengthWriteIsAnsweredRequestNotSupported) {
    startDaemon();
    ASSERT_TRUE(waitForService(std::string(BLELocalPrototypeUUIDs::service)));
    connectPhone();
    phone->writeFrame(Bytes{});
    // Two bytes the daemon cannot read as a frame. Results come back in write order: first the
    // empty write, then this one.
    phone->writeFrame(Bytes{'Q', 'V'});
    ASSERT_TRUE(testkit::runLoopUntil([&] { return !phone->writesPending(); }));
    ASSERT_EQ(phone->writeResults().size(), 2u);
    EXPECT_EQ(phone->writeResults()[0], 0x06);
    EXPECT_EQ(phone->writeResults()[1], 0x0E);
}

TEST_F(DaemonEndToEnd, PairingApprovalForTheOfferWritesTheLinkFile) {
    const DeviceKeyPair macKeys{P256SigningPrivateKey::generate(),
                                P256KeyAgreementPrivateKey::generate()};
    const BLELocalPairingSession session{"pair_" + newUuidText(), "482913",
                                         wholeSecondsFromNow(300), macDeviceId,
                                         macKeys.publicKeys()};
    BLELocalPairingSessionStore::save(session);
    startDaemon();
    ASSERT_TRUE(waitForService(std::string(BLELocalPrototypeUUIDs::service)));
    connectPhone();

    const std::string refusedId = "event_" + newUuidText();
    // The wrong code is still answered 0x00: the refusal travels as a pairingResult message, not
    // as a write error.
    EXPECT_EQ(send(phone::pairingApproval(identity, refusedId, session.sessionId, "482914")), 0x00);
    ASSERT_TRUE(testkit::runLoopUntil(
        [&] { return received(Kind::pairingResult, refusedId).has_value(); }));
    EXPECT_EQ(received(Kind::pairingResult, refusedId)->pairingAccepted, false);
    EXPECT_EQ(received(Kind::pairingResult, refusedId)->pairingError,
              "コードまたは有効期限を確認してください");
    // A refused pairing writes no link file.
    EXPECT_FALSE(MacLinkConfigurationStore::load().has_value());

    const std::string acceptedId = "event_" + newUuidText();
    EXPECT_EQ(send(phone::pairingApproval(identity, acceptedId, session.sessionId, session.code)),
              0x00);
    ASSERT_TRUE(testkit::runLoopUntil(
        [&] { return received(Kind::pairingResult, acceptedId).has_value(); }));
    EXPECT_EQ(received(Kind::pairingResult, acceptedId)->pairingAccepted, true);
    // The link file carries the mac id from the session and the phone's id and both of its public
    // keys, exactly as in the approval.
    const auto link = MacLinkConfigurationStore::load();
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->macDeviceId, macDeviceId);
    EXPECT_EQ(link->iosDeviceId, identity.iosDeviceId);
    EXPECT_EQ(link->iosSigningPublicKeyBase64, identity.signingPublicKeyBase64());
    EXPECT_EQ(link->iosEncryptionPublicKeyBase64, identity.encryptionPublicKeyBase64());
    // A moment later the Mac advertises its own identity.
    EXPECT_TRUE(waitForService(BLELocalAdvertisementIdentity::serviceUUID(macDeviceId)));
}

TEST_F(DaemonEndToEnd, AdapterOffAndBlueZRestartShowInTheStatusFileAndRegisterAfresh) {
    saveLink();
    startDaemon();
    const std::string service = BLELocalAdvertisementIdentity::serviceUUID(macDeviceId);
    ASSERT_TRUE(waitForService(service));
    // The status file shows advertising once the service is up, and connected after the phone
    // subscribes.
    ASSERT_TRUE(testkit::waitForStatus("advertising", "iPhoneを待っています"));
    connectPhone();
    ASSERT_TRUE(testkit::waitForStatus(
        "connected",
        "iPhoneからのBluetooth応答履歴あり。現在の到達は解除申請の送信時に確認します"));

    bluez->setPowered(false);
    ASSERT_TRUE(testkit::waitForStatus("off", "MacのBluetoothがオフです"));
    bluez->setPowered(true);
    // Powering back on makes a second application registration, and the service then comes back
    // with the same per-mac UUID.
    ASSERT_TRUE(testkit::runLoopUntil([&] { return bluez->applicationRegistrations() == 2; }));
    ASSERT_TRUE(waitForService(service));
    ASSERT_TRUE(testkit::waitForStatus("advertising", "iPhoneを待っています"));

    // bluetoothd goes: after "starting" while a new one may come, the status says what this
    // computer's kernel makes true rather than wait for it for good.
    bluez->releaseName();
    // As in the adapter-state tests, which status follows the loss depends on this host's kernel
    // list of adapters.
    if (bluetooth::kernelListsAdapter())
        ASSERT_TRUE(testkit::waitForStatus("error", "Bluetoothの状態を取得できません"));
    else
        ASSERT_TRUE(
            testkit::waitForStatus("unsupported", "このMacはBluetooth LEに対応していません"));
    bluez->claimName();
    // The new owner gets a third registration: one at start, one after power-on, and one now.
    ASSERT_TRUE(testkit::runLoopUntil([&] { return bluez->applicationRegistrations() == 3; }));
    ASSERT_TRUE(waitForService(service));
    ASSERT_TRUE(testkit::waitForStatus("advertising", "iPhoneを待っています"));
    EXPECT_TRUE(bluez->problems().isEmpty()) << bluez->problems().join("; ").toStdString();
}

// Another client of the system bus asks the daemon's advertisement to go (Release, which only
// bluetoothd may send): it is refused, the daemon goes on advertising with the status it had, and
// the phone still reaches it.
class DaemonForeignCallerRobustness : public DaemonEndToEnd {};

TEST_F(DaemonForeignCallerRobustness, AForeignReleaseChangesNothingAndThePhoneStillGetsThrough) {
    saveLink();
    startDaemon();
    ASSERT_TRUE(waitForService(BLELocalAdvertisementIdentity::serviceUUID(macDeviceId)));
    connectPhone();
    ASSERT_TRUE(testkit::waitForStatus(
        "connected",
        "iPhoneからのBluetooth応答履歴あり。現在の到達は解除申請の送信時に確認します"));
    const auto status = BLELocalConnectionStore::load();

    // A separate connection, under its own name, stands in for a bus client that is not
    // bluetoothd.
    QDBusConnection stranger = QDBusConnection::connectToBus(
        QString::fromStdString(privateSystemBusAddress), QStringLiteral("stranger"));
    const auto callAdvertisement = [&](const QDBusConnection& from, const QString& interface,
                                       const QString& member, const QList<QVariant>& arguments) {
        // The call goes to whatever owner and path the fake recorded for the advertisement, so the
        // stranger reaches the daemon's real object.
        QDBusMessage call = QDBusMessage::createMethodCall(
            bluez->advertisement()->owner, bluez->advertisement()->path, interface, member);
        call.setArguments(arguments);
        // The daemon is another process: this one may wait for its answer.
        return from.call(call, QDBus::Block, 60'000);
    };
    const QDBusMessage refused =
        callAdvertisement(stranger, bluetooth::bluez::advertisementInterface, "Release", {});
    // The stranger's connection is closed as soon as its one call has been answered.
    QDBusConnection::disconnectFromBus(QStringLiteral("stranger"));
    EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(refused.errorName().toStdString(), "org.freedesktop.DBus.Error.AccessDenied");

    // bluetoothd still reads the advertisement it registered, after the refusal was handled.
    const QDBusMessage read =
        callAdvertisement(bluez->bus(), bluetooth::bluez::propertiesInterface, "GetAll",
                          {bluetooth::bluez::advertisementInterface});
    // The call from the stranger blocked until it was answered, so this read from the fake's own
    // connection comes after the refusal was handled.
    EXPECT_EQ(read.type(), QDBusMessage::ReplyMessage) << read.errorMessage().toStdString();
    EXPECT_EQ(BLELocalConnectionStore::load(), status);
    // Still one advertisement registration: the refused Release neither dropped the advertisement
    // nor made the daemon register it again.
    EXPECT_EQ(bluez->advertisementRegistrations(), 1);

    const std::string requestId = requestUnlock();
    EXPECT_TRUE(testkit::runLoopUntil(
        [&] { return received(Kind::unlockRequest, requestId).has_value(); }));
}

TEST_F(DaemonEndToEnd, UnpairRemovesTheLinkAndReturnsToTheDefaultIdentity) {
    saveLink();
    startDaemon();
    ASSERT_TRUE(waitForService(BLELocalAdvertisementIdentity::serviceUUID(macDeviceId)));
    connectPhone();
    // Signed by another key: ignored.
    auto forged = phone::unpair(identity, "unpair_" + newUuidText(), macDeviceId);
    // The forged message keeps the genuine body but takes its trust signature from a new key made
    // under the same iosDeviceId. Only the key differs.
    forged.trustSignature =
        phone::unpair(PhoneIdentity::generate(identity.iosDeviceId), *forged.requestId, macDeviceId)
            .trustSignature;
    // A forged unpair is still answered 0x00 at the write level; its rejection shows only in the
    // link file that stays.
    EXPECT_EQ(send(forged), 0x00);
    EXPECT_TRUE(MacLinkConfigurationStore::load().has_value());

    EXPECT_EQ(send(phone::unpair(identity, "unpair_" + newUuidText(), macDeviceId)), 0x00);
    EXPECT_FALSE(MacLinkConfigurationStore::load().has_value());
    // With the link gone, the daemon advertises the default prototype service UUID again.
    EXPECT_TRUE(waitForService(std::string(BLELocalPrototypeUUIDs::service)));
}

class DaemonWithMacKeys : public DaemonEndToEnd {
protected:
    void SetUp() override {
        DaemonEndToEnd::SetUp();
        // The daemon finds these keys in the session's keyring, as the application left them.
        KeychainDeviceKeyStore store(std::make_shared<SecretServiceKeychain>(),
                                     "app.quorvel.device-keys");
        // The keys are loaded, or created, in the session keyring before the daemon starts, so the
        // daemon and the test share one encryption key to seal to.
        macKeys = store.loadOrCreateDeviceKeys(macDeviceId);
        saveLink();
        startDaemon();
        ASSERT_TRUE(waitForService(BLELocalAdvertisementIdentity::serviceUUID(macDeviceId)));
        connectPhone();
    }

    // Builds the same single linked web target each time, with only the version changing. Two
    // lists of the same version therefore compare equal, as the stored-file check below relies on.
    SyncedTargetList list(std::int64_t version) const {
        SyncedWebTarget target;
        target.id = "link:app_target_1#example.com";
        target.domain = "example.com";
        target.displayName = "Example";
        target.linkedTargetId = "app_target_1";
        SyncedTargetList built;
        built.version = version;
        built.generatedAt = Date{820000000};
        built.webTargets = {target};
        return built;
    }

    // The daemon applies a message before it answers the write of its last frame, so a file it
    // would have written is there once send() returns. A reply it would have sent goes out on
    // the notify socket ahead of the reply to a later message: this sends a pairing approval
    // for an offer nobody made and waits for its refusal, after which nothing earlier is owed.
    void waitForEarlierReplies() {
        // The marker names a pairing session that was never saved, so it is always refused. Its
        // pairingResult arrives only after any reply owed to earlier messages.
        const std::string markerId = "event_" + newUuidText();
        EXPECT_EQ(
            send(phone::pairingApproval(identity, markerId, "pair_" + newUuidText(), "000000")),
            0x00);
        ASSERT_TRUE(testkit::runLoopUntil(
            [&] { return received(Kind::pairingResult, markerId).has_value(); }));
        EXPECT_EQ(received(Kind::pairingResult, markerId)->pairingAccepted, false);
    }

    std::optional<DeviceKeyPair> macKeys;
};

TEST_F(DaemonWithMacKeys, SealedTargetListBecomesTheSyncedTargetFile) {
    // The target list is sealed to the mac's encryption public key and signed by the paired phone.
    const auto sync =
        phone::targetSync(identity, "sync_" + newUuidText(), list(3),
                          macKeys->publicKeys().encryptionPublicKeyBase64, macDeviceId);
    EXPECT_EQ(send(sync), 0x00);
    ASSERT_TRUE(
        testkit::runLoopUntil([&] { return received(Kind::targetSyncReceipt).has_value(); }));
    EXPECT_EQ(received(Kind::targetSyncReceipt)->targetSyncVersion, 3);
    const auto stored = SyncedTargetStateStore::load();
    ASSERT_TRUE(stored.has_value());
    // The file holds the whole decoded list, not only its version.
    EXPECT_EQ(*stored, list(3));
}

TEST_F(DaemonWithMacKeys, TargetListWithABadTrustSignatureChangesNothing) {
    auto sync = phone::targetSync(identity, "sync_" + newUuidText(), list(3),
                                  macKeys->publicKeys().encryptionPublicKeyBase64, macDeviceId);
    const PhoneIdentity stranger = PhoneIdentity::generate(identity.iosDeviceId);
    // Only the trust signature is swapped, for one made by a stranger key under the same
    // iosDeviceId.
    sync.trustSignature =
        phone::targetSync(stranger, *sync.requestId, list(3),
                          macKeys->publicKeys().encryptionPublicKeyBase64, macDeviceId)
            .trustSignature;
    EXPECT_EQ(send(sync), 0x00);
    waitForEarlierReplies();
    // Neither the synced-target file nor a receipt appears, and waitForEarlierReplies has already
    // ruled out a late receipt.
    EXPECT_FALSE(std::filesystem::exists(SyncedTargetStateStore::filePath()));
    EXPECT_FALSE(received(Kind::targetSyncReceipt).has_value());
}

TEST_F(DaemonWithMacKeys, LinkedUnlockWithABadSignatureChangesNothing) {
    // A valid sync comes first, so app_target_1 is a known linked target and the forged unlock
    // below is refused only for its signature.
    EXPECT_EQ(send(phone::targetSync(identity, "sync_" + newUuidText(), list(3),
                                     macKeys->publicKeys().encryptionPublicKeyBase64, macDeviceId)),
              0x00);
    ASSERT_TRUE(
        testkit::runLoopUntil([&] { return received(Kind::targetSyncReceipt).has_value(); }));
    const auto allowWindows =
        MacLinkConfigurationStore::applicationSupportDirectory() / "allow-windows.json";

    auto forged =
        phone::linkedUnlock(identity, macDeviceId, "app_target_1", 1, wholeSecondsFromNow(600));
    // The forged unlock keeps every field but takes its linked signature from a stranger key under
    // the same iosDeviceId.
    forged.linkedSignature =
        phone::linkedUnlock(PhoneIdentity::generate(identity.iosDeviceId), macDeviceId,
                            "app_target_1", 1, wholeSecondsFromNow(600))
            .linkedSignature;
    EXPECT_EQ(send(forged), 0x00);
    waitForEarlierReplies();
    EXPECT_FALSE(std::filesystem::exists(allowWindows));
    EXPECT_FALSE(received(Kind::linkedUnlockReceipt).has_value());

    // The same unlock signed by the paired phone opens the linked web target.
    EXPECT_EQ(send(phone::linkedUnlock(identity, macDeviceId, "app_target_1", 1,
                                       wholeSecondsFromNow(600))),
              0x00);
    ASSERT_TRUE(
        testkit::runLoopUntil([&] { return received(Kind::linkedUnlockReceipt).has_value(); }));
    // Only the unlock signed by the paired phone creates the allow-windows file.
    EXPECT_TRUE(std::filesystem::exists(allowWindows));
}

}  // namespace
}  // namespace quorvel::testing

#endif
