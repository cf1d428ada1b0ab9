// The device-key stores against the session's real Secret Service.
#include <gtest/gtest.h>

#include <QProcess>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "QuorvelPlatform/keychain/secret_service_keychain.hpp"
#include "QuorvelShared/devicekeys/caching_device_key_store.hpp"
#include "QuorvelShared/devicekeys/device_key_store_error.hpp"
#include "QuorvelShared/devicekeys/keychain_device_key_store.hpp"
#include "QuorvelShared/support/json_writer.hpp"
#include "keyring_fixture.hpp"
#include "testkit/capture_error.hpp"
#include "testkit/qt_wait.hpp"
#include "testkit/temp_xdg.hpp"

namespace quorvel {
namespace {

using keyringtest::itemsOfService;

// Upper bound in milliseconds for every wait on a peer process: starting, reading a line, writing
// and finishing.
constexpr int patienceMs = 30'000;

// Each test gets its own service name, so items made by other tests or runs in the same keyring
// never show up in its reads.
class KeyringDeviceKeyStoreTest : public ::testing::Test {
protected:
    // Declared first, so it is built before the other members and destroyed after them.
    testkit::TempXdgHome home;
    const std::string service = keyringtest::uniqueKeychainService();
    std::shared_ptr<SecretServiceKeychain> keychain = std::make_shared<SecretServiceKeychain>();

    // Maps each item's account attribute to its secret. Every item must carry exactly two
    // attributes. emplace keeps the first entry when two items share an account, so a duplicate
    // only shows when the raw items are counted.
    std::map<std::string, Bytes> secretsByAccount() const {
        std::map<std::string, Bytes> secrets;
        for (const auto& item : itemsOfService(service)) {
            EXPECT_EQ(item.attributes.size(), 2u);
            secrets.emplace(item.attributes.at("account"), item.secret);
        }
        return secrets;
    }
};

TEST_F(KeyringDeviceKeyStoreTest, ANewDeviceGetsTwoItemsThatAFreshStoreReadsBack) {
    KeychainDeviceKeyStore store(keychain, service);
    const DeviceKeyPair pair = store.loadOrCreateDeviceKeys("mac-1");

    const std::map<std::string, Bytes> expected = {
        {"mac-1.signing", pair.signingPrivateKey.rawRepresentation()},
        {"mac-1.encryption", pair.encryptionPrivateKey.rawRepresentation()},
    };
    EXPECT_EQ(secretsByAccount(), expected);
    // 32 bytes is the size of a raw P-256 private scalar, for both roles.
    EXPECT_EQ(expected.at("mac-1.signing").size(), 32u);
    EXPECT_EQ(expected.at("mac-1.encryption").size(), 32u);

    // A new keychain object and a new store leave nothing cached in memory, so the keys read back
    // must come from the Secret Service.
    KeychainDeviceKeyStore fresh(std::make_shared<SecretServiceKeychain>(), service);
    const DevicePublicKeyBundle bundle = fresh.loadOrCreateDeviceKeys("mac-1").publicKeys();
    EXPECT_EQ(bundle, pair.publicKeys());
    // 88 Base64 characters encode 64 to 66 bytes, for example a 65-byte uncompressed P-256 point:
    // 22 groups of three bytes, the last one padded, times 4 characters.
    EXPECT_EQ(bundle.signingPublicKeyBase64.size(), 88u);
    EXPECT_EQ(bundle.encryptionPublicKeyBase64.size(), 88u);
    const Json written = toJson(bundle);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written.begin().key(), "public_signing_key");
    // A round trip through JSON must give back the same bundle.
    EXPECT_EQ(devicePublicKeyBundleFromJson(written, ""), bundle);
}

TEST_F(KeyringDeviceKeyStoreTest, AMissingRoleIsCreatedAlone) {
    // The signing item exists before the store first runs; only the encryption item is missing.
    const Bytes existing = P256SigningPrivateKey::generate(true).rawRepresentation();
    ASSERT_EQ(keychain->addGenericPassword(service, "mac.signing", existing).code,
              keychainstatus::success);

    KeychainDeviceKeyStore store(keychain, service);
    const DeviceKeyPair pair = store.loadOrCreateDeviceKeys("mac");

    EXPECT_EQ(pair.signingPrivateKey.rawRepresentation(), existing);
    const auto secrets = secretsByAccount();
    EXPECT_EQ(secrets.size(), 2u);
    EXPECT_EQ(secrets.at("mac.signing"), existing);
    EXPECT_EQ(secrets.at("mac.encryption"), pair.encryptionPrivateKey.rawRepresentation());
}

TEST_F(KeyringDeviceKeyStoreTest, ADeviceIdThatCannotNameAnItemFailsAndStoresNothing) {
    // Cut at the NUL, both roles would share one item and so one private key.
    KeychainDeviceKeyStore store(keychain, service);
    // The length 7 keeps the NUL inside the string, where a plain literal would end at "mac".
    // "\xff" is not valid UTF-8.
    for (const std::string& deviceId : {std::string("mac\0one", 7), std::string("mac\xff")}) {
        // captureError yields the thrown DeviceKeyStoreError, or nothing when the call returned
        // normally.
        const auto error = testkit::captureError<DeviceKeyStoreError>(
            [&] { return store.loadOrCreateDeviceKeys(deviceId); });
        ASSERT_TRUE(error) << "keys were made";
        EXPECT_EQ(error->status(), keychainstatus::invalidParameter);
    }
    EXPECT_TRUE(itemsOfService(service).empty());
}

TEST_F(KeyringDeviceKeyStoreTest, ProcessesRacingOnANewDeviceEndWithOneKeyPair) {
    constexpr int processCount = 8;
    std::vector<std::unique_ptr<QProcess>> peers;
    for (int i = 0; i < processCount; ++i) {
        auto peer = std::make_unique<QProcess>();
        // Each peer is run as "load <service> racing-mac". It prints "ready", waits for a "go"
        // line, then prints the public bundle.
        peer->start(QStringLiteral(QUORVEL_KEYCHAIN_PEER),
                    {"load", QString::fromStdString(service), "racing-mac"});
        ASSERT_TRUE(peer->waitForStarted(patienceMs));
        // Every peer has reported ready before any of them is released, so all eight reach the
        // keychain close together.
        ASSERT_TRUE(testkit::waitForLine(*peer, patienceMs));
        ASSERT_EQ(peer->readLine().trimmed(), "ready");
        peers.push_back(std::move(peer));
    }
    // All are waiting; let them go as nearly together as we can. QProcess only sends what
    // was written when asked to wait, hence the wait right after each write.
    for (auto& peer : peers) {
        peer->write("go\n");
        ASSERT_TRUE(peer->waitForBytesWritten(patienceMs));
    }
    // The set merges identical outputs, so a size of 1 means all eight processes printed the same
    // bundle.
    std::set<std::string> bundles;
    for (auto& peer : peers) {
        ASSERT_TRUE(peer->waitForFinished(patienceMs));
        EXPECT_EQ(peer->exitCode(), 0) << peer->readAllStandardError().toStdString();
        bundles.insert(peer->readAllStandardOutput().trimmed().toStdString());
    }

    ASSERT_EQ(bundles.size(), 1u);
    EXPECT_EQ(secretsByAccount().size(), 2u);
    // secretsByAccount would merge two items with the same account, so the raw item count is what
    // catches a second item.
    EXPECT_EQ(itemsOfService(service).size(), 2u) << "one item per key, never a second";
    KeychainDeviceKeyStore store(keychain, service);
    // The peers print compact JSON, so the store's own bundle is written in the same style before
    // it is compared with theirs.
    EXPECT_EQ(json::write(toJson(store.loadOrCreateDeviceKeys("racing-mac").publicKeys()),
                          json::Style::compact),
              *bundles.begin());
}

TEST_F(KeyringDeviceKeyStoreTest, TheCacheRetriesAfterAFailureAndNeverRepeatsASuccess) {
    CachingDeviceKeyStore store(std::make_unique<KeychainDeviceKeyStore>(keychain, service));
    // Held through a unique_ptr so reset() can end the lock partway through the test; the 32 bytes
    // of 5 are the locked signing secret.
    auto locked =
        std::make_unique<keyringtest::LockedKeyring>(service, "mac.signing", Bytes(32, 5));
    const auto error = testkit::captureError<DeviceKeyStoreError>(
        [&] { return store.loadOrCreateDeviceKeys("mac"); });
    ASSERT_TRUE(error) << "a locked key was not reported";
    EXPECT_EQ(error->status(), keychainstatus::interactionNotAllowed);

    locked.reset();
    // This second call must reach the keychain again. Had the failure been cached, it would throw
    // here too.
    const DeviceKeyPair pair = store.loadOrCreateDeviceKeys("mac");
    EXPECT_EQ(secretsByAccount().size(), 2u);

    // With the items gone behind its back, the cache still answers and asks the keychain for
    // nothing: no item comes back.
    keyringtest::removeItemsOfService(service);
    EXPECT_EQ(store.loadOrCreateDeviceKeys("mac"), pair);
    EXPECT_TRUE(itemsOfService(service).empty());
}

}  // namespace
}  // namespace quorvel
