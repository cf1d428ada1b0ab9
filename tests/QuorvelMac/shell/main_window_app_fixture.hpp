#pragma once

// The application with its model and its main window scene over the test display, for the
// shell's tests of how its windows are shown; nothing is shown until a test asks.
#include <memory>

#include "QuorvelMac/model/model_fixture.hpp"
#include "QuorvelMac/shell/quorvel_mac_app.hpp"
#include "QuorvelMac/ui/user_interface.hpp"
#include "shell_x11_fixture.hpp"

namespace quorvel::shelltest {

class MainWindowAppTest : public modeltest::ModelTest, protected X11Scene {
protected:
    MainWindowAppTest() : X11Scene(home.dataHome()) {}

    void startApp() {
        QuorvelMacApp::Parts parts;
        parts.observer = makeObserver();
        parts.makeModel = [this] { return makeModel(); };
        parts.scenes.mainWindow = [this](MacAppModel& model,
                                         MacSettingsRelaxationProtectionController& controller) {
            return views.makeMainWindow(model, controller);
        };
        parts.showScenes = false;
        app = std::make_unique<QuorvelMacApp>(std::move(parts));
    }

    ui::UserInterface views{ui::ViewServices{}};
    std::unique_ptr<QuorvelMacApp> app;
};

}  // namespace quorvel::shelltest
