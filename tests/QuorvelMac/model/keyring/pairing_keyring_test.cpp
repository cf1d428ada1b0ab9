// Pairing started in a session whose Secret Service has no default keyring: the program's own
// key store over the real gnome-keyring, as a new user meets it.
#include <gtest/gtest.h>

#include <QtGlobal>
#include <string>
#include <vector>

#include "QuorvelMac/model/model_fixture.hpp"
#include "QuorvelPlatform/keychain/program_device_key_store.hpp"

namespace quorvel::modeltest {
namespace {

std::vector<std::string> warnings;

void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg)
        warnings.push_back(text.toStdString());
}

TEST_F(ModelTest, PairingWithoutADefaultKeyringSaysSoInJapaneseAndLogsTheStatus) {
    auto deps = dependencies();
    deps.deviceKeyStore = programDeviceKeyStore();
    MacAppModel model(deps);
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
    model.startPairing();
    qInstallMessageHandler(previous);

    ASSERT_TRUE(model.pairing().error);
    EXPECT_EQ(*model.pairing().error,
              "Bluetoothペアリングを開始できませんでした: "
              "鍵を保存する既定のキーリングがありません。Seahorse（パスワードと鍵。Debianではパッケ"
              "ージ「seahorse」）などで既定のキーリングを作成してください。");
    EXPECT_FALSE(model.pairing().sessionId);
    // The status and the library's words go to the log alone, on one line with what was shown.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("making the device keys: keychain status -25294"), std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[0].find(
                  "shown: " + model.pairing().error->substr(model.pairing().error->find(": ") + 2)),
              std::string::npos)
        << warnings[0];
}

}  // namespace
}  // namespace quorvel::modeltest
