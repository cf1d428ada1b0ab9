// A failure that follows a press is in view once the press has been handled, without scrolling,
// at the window's default size and at its smallest.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "QuorvelMac/ui/kit/bring_into_view.hpp"
#include "QuorvelMac/ui/navigation/sidebar_selection.hpp"
#include "QuorvelMac/ui/overview/overview_pane.hpp"
#include "QuorvelMac/ui/overview/setup_checklist.hpp"
#include "QuorvelMac/ui/panes/pairing_pane.hpp"
#include "QuorvelMac/ui/settings/settings_window.hpp"
#include "QuorvelMac/ui/targets/application_target_card.hpp"
#include "QuorvelMac/ui/targets/targets_pane.hpp"
#include "QuorvelMac/ui/window/main_window.hpp"
#include "QuorvelShared/bridge/ble_local_pairing_session_store.hpp"
#include "testkit/qt_wait.hpp"
#include "ui_fixture.hpp"

namespace quorvel::ui {
namespace {

using testing::settle;
using testkit::runLoopUntil;

enum class Size { byDefault, smallest };

constexpr Size sizes[] = {Size::byDefault, Size::smallest};

const char* nameOf(Size size) {
    return size == Size::byDefault ? "default size" : "smallest size";
}

// Shown, and all of it inside what its scroll area shows, which lies inside its window.
bool inView(QWidget* widget) {
    if (!widget->isVisible())
        return false;
    QWidget* window = widget->window();
    const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
    if (!window->rect().contains(inWindow))
        return false;
    QScrollArea* scroll = ui::enclosingScrollArea(widget);
    if (!scroll)
        return true;
    QWidget* viewport = scroll->viewport();
    return viewport->rect().contains(QRect(widget->mapTo(viewport, QPoint(0, 0)), widget->size()));
}

// Where the widget is, for a failure's message.
std::string where(QWidget* widget) {
    QScrollArea* scroll = ui::enclosingScrollArea(widget);
    const QPoint at = widget->mapTo(scroll->viewport(), QPoint(0, 0));
    return "shown " + std::to_string(widget->isVisible()) + ", at y " + std::to_string(at.y()) +
           " height " + std::to_string(widget->height()) + " in a viewport of height " +
           std::to_string(scroll->viewport()->height()) + ", scrolled to " +
           std::to_string(scroll->verticalScrollBar()->value()) + " of " +
           std::to_string(scroll->verticalScrollBar()->maximum());
}

// In view once the press has been handled, and still there when nothing is left to run.
bool comesAndStaysInView(QWidget* widget) {
    if (!runLoopUntil([&] { return inView(widget); }))
        return false;
    settle();
    return inView(widget);
}

class FailureInViewTest : public testing::UiTest {
protected:
    std::unique_ptr<MacAppModel> model;
    std::unique_ptr<MainWindow> window;

    // The main window at `size`, showing `item`.
    void open(Size size, SidebarItem item) {
        window.reset();  // before the model it shows
        model = makeUiModel();
        window = std::make_unique<MainWindow>(*model, controller, services);
        window->show();
        window->selection().set(item);
        settle();
        // The shell's minimum for the main window, and its default.
        window->resize(size == Size::smallest ? QSize(820, 560) : QSize(980, 700));
        settle();
    }

    void scrollToTop(QWidget* inPane) {
        ui::enclosingScrollArea(inPane)->verticalScrollBar()->setValue(0);
        settle();
    }
};

TEST_F(FailureInViewTest, APairingThatCannotStartIsInViewAfterEitherButton) {
    // The session file cannot be written where a folder stands.
    std::filesystem::create_directories(BLELocalPairingSessionStore::filePath());
    for (const Size size : sizes) {
        SCOPED_TRACE(nameOf(size));
        open(size, SidebarItem::pairing);
        auto* pane = static_cast<PairingPane*>(window->pane(SidebarItem::pairing));
        pane->pairingButton()->click();
        ASSERT_TRUE(model->pairing().error);
        EXPECT_TRUE(comesAndStaysInView(pane->errorRow())) << where(pane->errorRow());
    }
}

TEST_F(FailureInViewTest, ATargetChangeThatCannotBeSavedIsInViewAfterEachPress) {
    for (const Size size : sizes) {
        SCOPED_TRACE(nameOf(size));
        open(size, SidebarItem::targets);
        auto* pane = static_cast<TargetsPane*>(window->pane(SidebarItem::targets));
        // A file where the data folder belongs: nothing can be saved from now on.
        std::filesystem::remove_all(home.stateFolder());
        testkit::writeFile(home.stateFolder(), "not a folder");

        pickerAnswers = {{{"org.example.Game", "Game", "/a/game.desktop"}}};
        pane->addButton()->click();
        ASSERT_TRUE(model->targetStoreError());
        EXPECT_TRUE(comesAndStaysInView(pane->storeError())) << where(pane->storeError());

        // The same failure again, after the user scrolled back up to the list.
        scrollToTop(pane->addButton());
        ASSERT_FALSE(pane->cards().empty());
        pane->cards().back()->lockSwitch()->click();
        EXPECT_TRUE(comesAndStaysInView(pane->storeError())) << where(pane->storeError());

        scrollToTop(pane->addButton());
        pane->askRemoval(model->targets().back());
        pane->confirmRemoval();
        EXPECT_TRUE(comesAndStaysInView(pane->storeError())) << where(pane->storeError());

        window.reset();
        std::filesystem::remove(home.stateFolder());
    }
}

TEST_F(FailureInViewTest, AnApplicationChosenInTheChecklistThatCannotBeSavedIsInView) {
    for (const Size size : sizes) {
        SCOPED_TRACE(nameOf(size));
        open(size, SidebarItem::overview);
        auto* overview = static_cast<OverviewPane*>(window->pane(SidebarItem::overview));
        SetupChecklistView* checklist = overview->checklist();
        // A file where the data folder belongs: nothing can be saved from now on.
        std::filesystem::remove_all(home.stateFolder());
        testkit::writeFile(home.stateFolder(), "not a folder");

        pickerAnswers = {{{"org.example.Game", "Game", "/a/game.desktop"}}};
        QPushButton* choose = checklist->rows()[2]->actions().at(0);
        ASSERT_EQ(choose->text(), "アプリを選ぶ…");
        choose->click();
        ASSERT_TRUE(model->targetStoreError());
        EXPECT_TRUE(comesAndStaysInView(checklist->storeError())) << where(checklist->storeError());

        window.reset();
        std::filesystem::remove(home.stateFolder());
    }
}

TEST_F(FailureInViewTest, ALoginItemThatCannotChangeIsShownUnderItsSwitch) {
    // An autostart folder that cannot be made: a file stands where the folder would be.
    std::filesystem::create_directories(home.configHome());
    testkit::writeFile(home.configHome() / "autostart", "not a folder");
    for (const Size size : sizes) {
        SCOPED_TRACE(nameOf(size));
        auto settingsModel = makeUiModel();
        SettingsWindow settings(*settingsModel, services);
        settings.show();
        settle();
        if (size == Size::smallest) {
            settings.resize(1, 1);
            settle();
        }
        settings.loginItemSwitch()->click();
        ASSERT_TRUE(settingsModel->loginItemError());
        EXPECT_TRUE(comesAndStaysInView(settings.errorLabel()));
    }
}

}  // namespace
}  // namespace quorvel::ui
