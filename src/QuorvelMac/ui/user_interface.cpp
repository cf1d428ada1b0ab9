/*
 * Creates the app's main window, tray menu and settings window on one shared ViewServices object
 * owned here. The main window and the tray menu can be made in either order, because each creation
 * hands the menu to the main window once both exist. The settings window is made on the first
 * request and reused after that.
 */
#include "QuorvelMac/ui/user_interface.hpp"

#include "QuorvelMac/ui/kit/frame_on_screen.hpp"
#include "QuorvelMac/ui/menu/tray_menu.hpp"
#include "QuorvelMac/ui/settings/settings_window.hpp"
#include "QuorvelMac/ui/window/main_window.hpp"

namespace quorvel::ui {

// The services are moved into a heap object, and windows receive references to it, so those
// references hold only while this object lives.
UserInterface::UserInterface(ViewServices services, QObject* parent)
    : QObject(parent), services_(std::make_unique<ViewServices>(std::move(services))) {}

UserInterface::~UserInterface() = default;

QWidget* UserInterface::makeMainWindow(MacAppModel& model,
                                       MacSettingsRelaxationProtectionController& controller) {
    auto* window = new MainWindow(model, controller, *services_);
    keepFrameOnScreen(window);
    window->setActionsMenu(trayMenu_);
    mainWindow_ = window;
    return window;
}

QMenu* UserInterface::makeTrayMenu(MacAppModel& model, std::function<void()> openMainWindow) {
    auto* menu = new TrayMenu(model, *services_, std::move(openMainWindow),
                              [this, &model] { showSettings(model); });
    trayMenu_ = menu;
    if (mainWindow_) {
        mainWindow_->setActionsMenu(menu);
    }
    return menu;
}

void UserInterface::showSettings(MacAppModel& model) {
    // Created on the first call; later calls only show, raise and activate the same window.
    if (!settingsWindow_) {
        settingsWindow_ = std::make_unique<SettingsWindow>(model, *services_);
        // The scene's frame: 520 wide, as tall as the form.
        settingsWindow_->setFixedWidth(520);
        keepFrameOnScreen(settingsWindow_.get());
    }
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
}

}  // namespace quorvel::ui
