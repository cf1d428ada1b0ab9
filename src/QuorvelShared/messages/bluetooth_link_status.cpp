/*
 * Maps link states to and from their status words through one table, and sorts states into usable
 * and unusable with a switch. A word the table lacks survives a round trip as `unknown` carrying
 * its exact text.
 */
#include "QuorvelShared/messages/bluetooth_link_status.hpp"

#include "QuorvelShared/support/enum_names.hpp"

namespace quorvel {

namespace {

// Both directions use this one table, so a word read back names the state that wrote it. `unknown`
// has no entry because its word comes from the reader.
constexpr EnumName<BluetoothLinkState> stateWords[] = {
    {BluetoothLinkState::starting, "starting"},
    {BluetoothLinkState::unsupported, "unsupported"},
    {BluetoothLinkState::unauthorized, "unauthorized"},
    {BluetoothLinkState::off, "off"},
    {BluetoothLinkState::error, "error"},
    {BluetoothLinkState::advertising, "advertising"},
    {BluetoothLinkState::waiting, "waiting"},
    {BluetoothLinkState::checking, "checking"},
    {BluetoothLinkState::connected, "connected"},
    {BluetoothLinkState::stopped, "stopped"},
};

}  // namespace

bool bluetoothUnusable(BluetoothLinkState state) {
    switch (state) {
        case BluetoothLinkState::unsupported:
        case BluetoothLinkState::unauthorized:
        case BluetoothLinkState::off:
        case BluetoothLinkState::error:
        case BluetoothLinkState::stopped:
            return true;
        case BluetoothLinkState::starting:
        case BluetoothLinkState::advertising:
        case BluetoothLinkState::waiting:
        case BluetoothLinkState::checking:
        case BluetoothLinkState::connected:
        case BluetoothLinkState::unknown:
            break;
    }
    return false;
}

BluetoothLinkStatus BluetoothLinkStatus::fromWord(std::string_view word) {
    if (const auto state = enumFromName<BluetoothLinkState>(word, stateWords))
        return *state;
    // Text outside the table keeps its characters: "Advertising" (wrong case) becomes `unknown`
    // with the word "Advertising". An empty word gives `unknown` with empty text, equal to a
    // default-constructed status.
    return {BluetoothLinkState::unknown, word};
}

std::string BluetoothLinkStatus::word() const {
    // The kept text comes back for `unknown`, so fromWord(w).word() equals w for every w, known or
    // not.
    if (state_ == BluetoothLinkState::unknown)
        return unknownWord_;
    return std::string(nameOf<BluetoothLinkState>(state_, stateWords));
}

}  // namespace quorvel
