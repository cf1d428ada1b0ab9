// The lock panel's text for each word the Bluetooth bridge daemon writes as a request's failure:
// the word stays behind the panel's prefix, and a Japanese sentence in brackets says what it
// means; the undelivered request keeps its own sentence alone.
#include <gtest/gtest.h>

#include "QuorvelMac/model/failure_texts.hpp"
#include "QuorvelShared/bridge/ble_local_unlock_prototype_error.hpp"

namespace quorvel {
namespace {

const BluetoothStatus noStatus{};
const BluetoothStatus off{BluetoothLinkState::off, "MacのBluetoothがオフです"};
const BluetoothStatus stopped{BluetoothLinkState::stopped, "Macアプリが終了しています"};
const BluetoothStatus offWithoutDetail{BluetoothLinkState::off, std::nullopt};
const BluetoothStatus advertising{BluetoothLinkState::advertising, "iPhoneを待っています"};

const std::string undelivered =
    "iPhoneに解除申請が届いたことを確認できませんでした。iPhoneのPellorimを開いて、もう一度送ってく"
    "ださい";
const std::string unknownWord =
    "Bluetooth連携が、このPellorimでは説明できない理由で失敗しました。Pellorimを終了してから開き"
    "直し、もう一度送ってください";

TEST(BridgeFailureText, EachWordKeepsItsWordAndSaysWhatItMeans) {
    struct Case {
        const char* word;
        BluetoothStatus bluetooth;
        std::string text;
    };
    const Case cases[] = {
        // Why Bluetooth cannot be used is the daemon's own sentence on its state...
        {"bluetooth_unavailable", off,
         "Bluetooth通信に失敗しました: bluetooth_unavailable（MacのBluetoothがオフです）"},
        {"bluetooth_unavailable", stopped,
         "Bluetooth通信に失敗しました: bluetooth_unavailable（Macアプリが終了しています）"},
        // ...but not a sentence of a state that no longer says so, nor no sentence at all.
        {"bluetooth_unavailable", advertising,
         "Bluetooth通信に失敗しました: bluetooth_unavailable（MacのBluetoothを使用できません）"},
        {"bluetooth_unavailable", noStatus,
         "Bluetooth通信に失敗しました: bluetooth_unavailable（MacのBluetoothを使用できません）"},
        {"bluetooth_unavailable", offWithoutDetail,
         "Bluetooth通信に失敗しました: bluetooth_unavailable（MacのBluetoothを使用できません）"},
        {"iphone_bluetooth_timeout", off,
         "Bluetooth通信に失敗しました: iphone_bluetooth_timeout（時間内にiPhoneから承認が届きませ"
         "んでした）"},
        {"bluetooth_message_invalid", noStatus,
         "Bluetooth通信に失敗しました: bluetooth_message_invalid（解除申請に必要な情報が欠けてい"
         "たため、iPhoneへ送れませんでした）"},
        {"bluetooth_request_already_pending", noStatus,
         "Bluetooth通信に失敗しました: bluetooth_request_already_pending（同じ解除申請をすでにiPh"
         "oneへ送っています。その結果を待ってください）"},
        {"bluetooth_message_unsendable", noStatus,
         "Bluetooth通信に失敗しました: bluetooth_message_unsendable（解除申請をBluetoothで送れる形"
         "にできませんでした。詳しい内容はログに記録しました）"},
        {"bluetooth_service_failed", noStatus,
         "Bluetooth通信に失敗しました: bluetooth_service_failed（MacのBluetoothでPellorimの接続口"
         "を用意できませんでした。Bluetoothをオフにしてからオンにし、もう一度送ってください）"},
        {"bridge_response_unwritable", noStatus,
         "Bluetooth通信に失敗しました: bridge_response_unwritable（iPhoneの応答をBluetooth連携が保"
         "存できませんでした。もう一度送ってください）"},
        {"bluetooth_bridge_failed", noStatus,
         "Bluetooth通信に失敗しました: bluetooth_bridge_failed（Bluetooth連携で予期しないエラーが"
         "起きました。詳しい内容はログに記録しました）"},
        // The undelivered request, as this daemon and earlier ones word it.
        {"iphone_delivery_unconfirmed", off, undelivered},
        {"deliveryUnconfirmed", noStatus, undelivered},
        // Words this program does not know, the near misses of known ones among them.
        {"bluetooth_radio_jammed", off,
         "Bluetooth通信に失敗しました: bluetooth_radio_jammed（" + unknownWord + "）"},
        {"Bluetooth_Unavailable", off,
         "Bluetooth通信に失敗しました: Bluetooth_Unavailable（" + unknownWord + "）"},
        {"iphone_delivery_unconfirmed ", noStatus,
         "Bluetooth通信に失敗しました: iphone_delivery_unconfirmed （" + unknownWord + "）"},
        {"", noStatus, "Bluetooth通信に失敗しました: （" + unknownWord + "）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.word + "\"");
        EXPECT_EQ(failureTexts::bridgeFailure(c.word, c.bluetooth), c.text);
    }
}

TEST(BridgeFailureText, EveryWordTheDaemonHasGetsASentenceOfItsOwn) {
    for (const auto& [error, word] : bleLocalUnlockPrototypeErrorTexts) {
        SCOPED_TRACE(std::string(word));
        const std::string meaning = failureTexts::bridgeFailureMeaning(word, off);
        EXPECT_NE(meaning, unknownWord);
        EXPECT_NE(meaning, failureTexts::unknown);
        EXPECT_EQ(meaning.find('_'), std::string::npos) << "a word, not a sentence: " << meaning;
    }
}

}  // namespace
}  // namespace quorvel
