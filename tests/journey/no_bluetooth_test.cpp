// Bluetooth is not there for the daemon that the application starts: bluetoothd does not run and
// nothing on the system bus can start it, or there is no system bus at all. The status file says
// so as soon as the daemon has found out, and a press on the lock panel fails at once with the
// daemon's word for it behind the panel's prefix and, in brackets, the status's own sentence on
// why, not after the phone's delivery checks as undelivered.
#include <optional>
#include <string>

#include "journey_fixture.hpp"
#include "testkit/link_status_wait.hpp"

namespace quorvel::journeytest {
namespace {

class NoBluetoothJourney : public JourneyTest {
protected:
    // Starts the application (on `systemBusAddress` when given) and presses the editor's panel
    // once the daemon has written `status` with `detail`.
    void pressThePanelWithoutBluetooth(const std::optional<std::string>& systemBusAddress,
                                       const std::string& status, const std::string& detail) {
        lockEditorAndViewer();
        openWindows();
        launchApplication(systemBusAddress);
        ASSERT_TRUE(testkit::waitForStatus(status, detail));
        waitForMainWindow();
        ASSERT_FALSE(HasFatalFailure());
        const auto editorCover = coverOf(*editorWindow);
        activate(*editorWindow);
        ASSERT_TRUE(runLoopUntil([&] { return panelCovers(editorCover); }));
        pressPanelButton(editorCover);
        const std::string failure =
            "Bluetooth通信に失敗しました: bluetooth_unavailable（" + detail + "）";
        EXPECT_TRUE(runLoopUntil([&] { return panelShows(failure); }))
            << "the panel does not say why Bluetooth is unavailable: " << failure;
        EXPECT_TRUE(testkit::waitForStatus(status, detail)) << "the request changed the status";
    }
};

TEST_F(NoBluetoothJourney, WithNothingThatStartsBluetoothdAPressFailsAsBluetoothUnavailable) {
    // The test's system bus has no service that could start it again.
    bluez.releaseName();
    pressThePanelWithoutBluetooth(std::nullopt, "unsupported",
                                  "このMacはBluetooth LEに対応していません");
}

TEST_F(NoBluetoothJourney, WithoutASystemBusAPressFailsAsBluetoothUnavailable) {
    pressThePanelWithoutBluetooth("unix:path=" + (home.root() / "no-system-bus").string(), "error",
                                  "Bluetoothの状態を取得できません");
}

}  // namespace
}  // namespace quorvel::journeytest
