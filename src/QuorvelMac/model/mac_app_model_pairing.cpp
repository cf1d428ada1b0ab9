// Pairing from this computer: a local session shown as a QR code, and an offer for the daemon.
#include <QUrl>
#include <QUrlQuery>
#include <cstdio>

#include "QuorvelMac/model/failure_wording.hpp"
#include "QuorvelMac/model/mac_app_model.hpp"
#include "QuorvelPlatform/logging/log_categories.hpp"
#include "QuorvelShared/bridge/ble_local_bridge_store.hpp"
#include "QuorvelShared/bridge/ble_local_pairing_session_store.hpp"
#include "QuorvelShared/support/notifications.hpp"
#include "QuorvelShared/support/random.hpp"
#include "QuorvelShared/support/text.hpp"
#include "QuorvelShared/support/uuid.hpp"

namespace quorvel {

namespace {

// The local session and the pairing offer both expire this many seconds after the start, since
// they are given the same expiresAt.
constexpr double pairingSessionSeconds = 600;
constexpr std::int64_t pairingOfferTimeoutSeconds = 5;

// A blank or whitespace-only id, as when no link configuration is loaded, becomes "dev_" plus a
// fresh UUID text, so each such call yields a different id.
std::string normalizedDeviceId(const std::string& text) {
    std::string trimmed = trimWhitespaceAndNewlines(text);
    return trimmed.empty() ? "dev_" + newUuidText() : trimmed;
}

// "%06u" pads the draw with leading zeros, so 42 becomes "000042"; the eight-byte buffer holds the
// six digits and the terminator.
std::string sixDigitCode() {
    char code[8];
    std::snprintf(code, sizeof code, "%06u",
                  static_cast<unsigned>(systemRandomSource().uniform(1000000)));
    return code;
}

}  // namespace

// FullyEncoded percent-encodes the session and code values; if QUrl rejects the result, the bare
// scheme-and-host form is returned instead.
std::string MacAppModel::localPairingQRCodeURL(const std::string& sessionId,
                                               const std::string& code) {
    QUrl url;
    url.setScheme("quorvel");
    url.setHost("pair");
    QUrlQuery query;
    query.addQueryItem("session", QString::fromStdString(sessionId));
    query.addQueryItem("code", QString::fromStdString(code));
    url.setQuery(query);
    if (!url.isValid())
        return "quorvel://pair";
    return url.toString(QUrl::FullyEncoded).toStdString();
}

// The previous error is cleared and published before the attempt, so a stale error disappears even
// if the new attempt fails with another.
void MacAppModel::startPairing() {
    PairingState next = pairing_;
    next.error.reset();
    setPairing(next);
    startLocalBluetoothPairing();
}

// As in startPairing, the error is cleared first; the status then comes from reloading the link
// configuration.
void MacAppModel::refreshPairingStatus() {
    PairingState next = pairing_;
    next.error.reset();
    setPairing(next);
    loadMacLinkConfiguration();
}

void MacAppModel::startLocalBluetoothPairing() {
    // The catch block words the failure by the last step assigned, so each stage sets step, and
    // the file it touches, before the work that can throw.
    OperationStep step{"making the device keys", {}};
    try {
        const std::string macDeviceId = normalizedDeviceId(
            macLinkConfiguration_ ? macLinkConfiguration_->macDeviceId : std::string());
        if (!deps_.deviceKeyStore)
            throw std::runtime_error("no device key store");
        const DevicePublicKeyBundle publicKeys =
            deps_.deviceKeyStore->loadOrCreateDeviceKeys(macDeviceId).publicKeys();
        const std::string sessionId = "pair_" + newUuidText();
        const std::string code = sixDigitCode();
        const Date expiresAt = now().addingSeconds(pairingSessionSeconds);
        step = {"saving the pairing session", {}};
        step.file = BLELocalPairingSessionStore::filePath();
        BLELocalPairingSessionStore::save({sessionId, code, expiresAt, macDeviceId, publicKeys});

        // The session is published as pending before the offer is filed, so a later failure leaves
        // the QR code showing alongside the error.
        PairingState next = pairing_;
        next.sessionId = sessionId;
        next.code = code;
        next.qrURL = localPairingQRCodeURL(sessionId, code);
        next.expiresAt = expiresAt;
        next.status = PairingState::Status::pending;
        setPairing(next);

        BLELocalPrototypeWireMessage offer;
        offer.version = 1;
        offer.kind = BLELocalPrototypeMessageKind::pairingOffer;
        offer.requestId = "event_" + newUuidText();
        offer.expiresAt = expiresAt;
        offer.pairingSessionId = sessionId;
        offer.macDeviceId = macDeviceId;
        offer.macDisplayName = deps_.hostDisplayName.empty() ? "Mac" : deps_.hostDisplayName;
        offer.macEncryptionPublicKeyBase64 = publicKeys.encryptionPublicKeyBase64;
        offer.macSigningPublicKeyBase64 = publicKeys.signingPublicKeyBase64;
        step = {"filing the pairing offer in the mailbox", {}};
        step.file = BLELocalBridgeStore::stateURL();
        BLELocalBridgeStore::saveRequest({*offer.requestId, offer, pairingOfferTimeoutSeconds});
        step = {"posting the request notification", {}};
        postNotification(BLELocalBridgeStore::requestNotification);

        // On success the state is read again from pairing_, which is the value just published, so
        // only the error changes.
        next = pairing_;
        next.error.reset();
        setPairing(next);
    } catch (const std::exception&) {
        PairingState next = pairing_;
        next.error = std::string("Bluetoothペアリングを開始できませんでした: ") +
                     wordFailureForWindow(lcModel, step, std::current_exception());
        setPairing(next);
    }
}

}  // namespace quorvel
