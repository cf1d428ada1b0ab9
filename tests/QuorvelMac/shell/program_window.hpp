#pragma once

// QuorvelMac as a process under a real window manager (openbox) on the test's display, with its
// own temporary home: its main window as the window manager sees it, and a later start, as a
// desktop launcher makes one.
#include <gtest/gtest.h>

#include <QProcess>
#include <functional>
#include <memory>
#include <optional>

#include "QuorvelMac/shell/program_start.hpp"
#include "QuorvelMac/ui/window/notice_window.hpp"
#include "testkit/temp_xdg.hpp"
#include "testkit/x11/x11_harness.hpp"

namespace quorvel::shelltest {

using testkit::runLoopUntil;

class ProgramUnderWindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        openbox = testkit::WindowManagerSession::openbox(x11);
        ASSERT_TRUE(openbox) << "openbox did not start";
    }

    void TearDown() override { endFirst(); }

    // Ends the first QuorvelMac, as a desktop ends its session, unless it has ended.
    void endFirst() {
        if (first.state() == QProcess::NotRunning)
            return;
        first.terminate();
        EXPECT_TRUE(runLoopUntil([&] { return first.state() == QProcess::NotRunning; }));
        EXPECT_EQ(first.exitCode(), 0) << "QuorvelMac did not end normally";
    }

    // Starts the first QuorvelMac and waits until the window manager shows its main window.
    // `adjust` changes the environment it gets beyond HOME.
    void startFirst(QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels,
                    const std::function<void(QProcessEnvironment&)>& adjust = {}) {
        ASSERT_TRUE(testkit::startInHome(first, QUORVEL_MAC, home.root(), channels, adjust));
        ASSERT_TRUE(runLoopUntil([&] {
            mainWindow = windowOf(static_cast<pid_t>(first.processId()));
            return mainWindow && x11.managedAndShown(*mainWindow);
        })) << "the window manager shows no main window of QuorvelMac";
    }

    // Until the first's main window is on the screen again; a closed one is made anew.
    bool mainWindowShownAgain() {
        return runLoopUntil([&] {
            mainWindow = windowOf(static_cast<pid_t>(first.processId()));
            return mainWindow && x11.viewable(*mainWindow);
        });
    }

    // A later start, which hands over to the first; true when it ended with status 0.
    bool startAgain() {
        QProcess later;
        return testkit::startInHome(later, QUORVEL_MAC, home.root()) &&
               testkit::endsWithSuccess(later);
    }

    // The main window that the window manager manages for the process, minimised or not: not
    // the window that tells, after a close, that Pellorim goes on.
    std::optional<xcb_window_t> windowOf(pid_t pid) {
        for (const xcb_window_t client : x11.managedClients()) {
            if (x11.processOf(client) == pid && x11.title(client) != ui::NoticeWindow::windowTitle)
                return client;
        }
        return std::nullopt;
    }

    testkit::TempXdgHome home;
    testkit::X11Harness x11;
    std::unique_ptr<testkit::WindowManagerSession> openbox;
    QProcess first;
    std::optional<xcb_window_t> mainWindow;
};

}  // namespace quorvel::shelltest
