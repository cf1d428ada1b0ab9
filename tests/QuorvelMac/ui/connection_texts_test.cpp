/*
 * Pins the exact texts, tones and symbol names that the connection and pairing views take from the
 * Bluetooth status, the pairing flags and the Chrome link. Each expectation is a whole value, so a
 * changed character, tone or symbol fails the test.
 */
#include <gtest/gtest.h>

#include "QuorvelMac/ui/format/connection_texts.hpp"

namespace quorvel::ui {
namespace {

// Only the exact word "connected" gives the neutral history pill. "Connected", an empty word or
// any other word reads as not connected, and a missing status reads as unknown.
TEST(BluetoothStatusPill, ComparesTheWordExactly) {
    const PillContent unknown{"iPhone接続状態を確認できません", Tone::warning,
                              "antenna.radiowaves.left.and.right.slash"};
    const PillContent connected{"iPhoneからのBluetooth応答履歴あり", Tone::neutral,
                                "clock.arrow.circlepath"};
    const PillContent other{"iPhoneと未接続", Tone::warning,
                            "antenna.radiowaves.left.and.right.slash"};
    const auto read = [](const char* word) {
        return BluetoothStatus{BluetoothLinkStatus::fromWord(word), std::nullopt};
    };
    EXPECT_EQ(bluetoothStatusPill({}), unknown);
    EXPECT_EQ(bluetoothStatusPill(read("connected")), connected);
    EXPECT_EQ(bluetoothStatusPill(read("Connected")), other);
    EXPECT_EQ(bluetoothStatusPill(read("")), other);
    EXPECT_EQ(bluetoothStatusPill(read("advertising")), other);
}

TEST(BluetoothStatusLine, TheDetailBehindEveryStatusButConnectedAndANoteWhileUnusable) {
    struct Case {
        BluetoothStatus status;
        std::string line;
        bool unusable;
    };
    // Reads a raw word: "Off" in capitals below is not taken as the off state, so it gets no note,
    // unlike the off cases further down.
    const auto word = [](const char* text) { return BluetoothLinkStatus::fromWord(text); };
    // The line is "iPhoneと未接続。" followed by the detail, or by the state's word when there is none,
    // so waiting gives "iPhoneと未接続。waiting". Connected drops its detail and shows only the history
    // text.
    const Case cases[] = {
        // The phone may still connect.
        {{}, "iPhone接続状態を確認できません。準備中", false},
        {{BluetoothLinkState::starting, "Bluetoothの状態を確認中"},
         "iPhoneと未接続。Bluetoothの状態を確認中",
         false},
        {{BluetoothLinkState::advertising, "iPhoneを待っています"},
         "iPhoneと未接続。iPhoneを待っています",
         false},
        {{BluetoothLinkState::waiting, std::nullopt}, "iPhoneと未接続。waiting", false},
        {{BluetoothLinkState::checking, "iPhoneへの到達を確認しています"},
         "iPhoneと未接続。iPhoneへの到達を確認しています",
         false},
        {{BluetoothLinkState::connected,
          "iPhoneからのBluetooth応答履歴あり。現在の到達は解除申請の"
          "送信時に確認します"},
         "iPhoneからのBluetooth応答履歴あり",
         false},
        {{word("Off"), "MacのBluetoothがオフです"},
         "iPhoneと未接続。MacのBluetoothがオフです",
         false},
        // It cannot, until the status changes.
        {{BluetoothLinkState::unsupported, "このMacはBluetooth LEに対応していません"},
         "iPhoneと未接続。このMacはBluetooth LEに対応していません",
         true},
        {{BluetoothLinkState::unauthorized, "MacでBluetoothが許可されていません"},
         "iPhoneと未接続。MacでBluetoothが許可されていません",
         true},
        {{BluetoothLinkState::off, "MacのBluetoothがオフです"},
         "iPhoneと未接続。MacのBluetoothがオフです",
         true},
        {{BluetoothLinkState::error, "Bluetoothの状態を取得できません"},
         "iPhoneと未接続。Bluetoothの状態を取得できません",
         true},
        {{BluetoothLinkState::stopped, "Macアプリが終了しています"},
         "iPhoneと未接続。Macアプリが終了しています",
         true},
        {{BluetoothLinkState::off, std::nullopt}, "iPhoneと未接続。off", true},
    };
    // The unusable states (unsupported, unauthorized, off, error, stopped) get this sentence with
    // their detail appended. With no detail, as for the last off case, the note is the sentence
    // alone.
    const std::string cannotConnect =
        "Bluetoothが使えるようになるまで、iPhoneはこのMacに接続できません。";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(bluetoothStatusLine(c.status), c.line);
        EXPECT_EQ(pairingBluetoothNote(c.status),
                  c.unusable ? std::optional(cannotConnect + c.status.detail.value_or(""))
                             : std::nullopt);
    }
}

TEST(PairingButtonTitle, OfferThenPairedThenStart) {
    // A true first argument wins over the second: the title offers to remake the code whether or
    // not the second is set.
    EXPECT_EQ(pairingButtonTitle(true, true), "コードを作り直す");
    EXPECT_EQ(pairingButtonTitle(true, false), "コードを作り直す");
    EXPECT_EQ(pairingButtonTitle(false, true), "再ペアリング");
    EXPECT_EQ(pairingButtonTitle(false, false), "ペアリング開始");
}

TEST(PairingInstructions, FirstMatchingRowWins) {
    // Rows are tried in order. A true first argument gives an expiry text chosen by the second;
    // otherwise a true third gives the scan text whatever the second; otherwise the second picks
    // the paired or the start text.
    const std::string expiredPaired =
        "表示していたQRコードの期限が切れました。新しいコードを作ると再ペアリングできます。"
        "現在のペアリングはそのまま利用できます。";
    const std::string expiredUnpaired =
        "表示していたQRコードの期限が切れました。新しいコードを作ってiPhoneで読み取ってください。";
    const std::string scan = "iPhoneアプリの設定 > Mac連携 からQRコードを読み取ってください。";
    const std::string paired =
        "このMacにはiPhoneの登録情報があります。iPhone側にこのMacが表示されない場合は、"
        "再ペアリングしてください。現在の通信状態は上部に表示されます。";
    const std::string start =
        "ペアリングを開始し、iPhoneアプリの設定 > Mac連携 からQRコードを読み取ってください。";
    EXPECT_EQ(pairingInstructions(true, true, true), expiredPaired);
    EXPECT_EQ(pairingInstructions(true, false, true), expiredUnpaired);
    EXPECT_EQ(pairingInstructions(false, true, true), scan);
    EXPECT_EQ(pairingInstructions(false, false, true), scan);
    EXPECT_EQ(pairingInstructions(false, true, false), paired);
    EXPECT_EQ(pairingInstructions(false, false, false), start);
}

TEST(ChromePills, ConnectionAndManifest) {
    EXPECT_EQ(chromeConnectionPill(true),
              (PillContent{"接続済み", Tone::positive, "checkmark.circle.fill"}));
    EXPECT_EQ(chromeConnectionPill(false),
              (PillContent{"未接続", Tone::warning, "exclamationmark.circle"}));
    // The install pill carries no symbol, unlike the connection pill.
    EXPECT_EQ(nativeHostPill(true), (PillContent{"準備済み", Tone::positive, std::nullopt}));
    EXPECT_EQ(nativeHostPill(false),
              (PillContent{"準備できていません", Tone::warning, std::nullopt}));
}

}  // namespace
}  // namespace quorvel::ui
