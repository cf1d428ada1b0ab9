#pragma once

// Why the Bluetooth bridge daemon could not carry a request. The texts are machine-readable
// words: the mailbox response carries them to the application, which gives each its sentence,
// and to the browser host, which passes the word on to the extension. A failure's own text (an
// exception's, the platform's) goes to the daemon's log line, never into a response.
#include <optional>
#include <string>
#include <string_view>

#include "QuorvelShared/support/enum_names.hpp"

namespace quorvel {

enum class BLELocalUnlockPrototypeError {
    bluetoothUnavailable,
    invalidMessage,
    requestAlreadyPending,
    deliveryUnconfirmed,
    timeout,
    unexpectedResponse,
    // The message could not be encoded or cut into frames.
    messageUnsendable,
    // The platform refused to publish the service or to advertise it.
    serviceFailed,
    // The answer could not be written into the mailbox.
    responseUnwritable,
    // Anything else that ended the request.
    bridgeFailed,
};

constexpr EnumName<BLELocalUnlockPrototypeError> bleLocalUnlockPrototypeErrorTexts[] = {
    {BLELocalUnlockPrototypeError::bluetoothUnavailable, "bluetooth_unavailable"},
    {BLELocalUnlockPrototypeError::invalidMessage, "bluetooth_message_invalid"},
    {BLELocalUnlockPrototypeError::requestAlreadyPending, "bluetooth_request_already_pending"},
    {BLELocalUnlockPrototypeError::deliveryUnconfirmed, "iphone_delivery_unconfirmed"},
    {BLELocalUnlockPrototypeError::timeout, "iphone_bluetooth_timeout"},
    {BLELocalUnlockPrototypeError::unexpectedResponse, "bluetooth_response_unexpected"},
    {BLELocalUnlockPrototypeError::messageUnsendable, "bluetooth_message_unsendable"},
    {BLELocalUnlockPrototypeError::serviceFailed, "bluetooth_service_failed"},
    {BLELocalUnlockPrototypeError::responseUnwritable, "bridge_response_unwritable"},
    {BLELocalUnlockPrototypeError::bridgeFailed, "bluetooth_bridge_failed"},
};

inline std::string errorDescription(BLELocalUnlockPrototypeError error) {
    return std::string(
        nameOf<BLELocalUnlockPrototypeError>(error, bleLocalUnlockPrototypeErrorTexts));
}

// The case a response's error word names, exact case; none for any other text.
inline std::optional<BLELocalUnlockPrototypeError> bleLocalUnlockPrototypeError(
    std::string_view word) {
    return enumFromName<BLELocalUnlockPrototypeError>(word, bleLocalUnlockPrototypeErrorTexts);
}

}  // namespace quorvel
