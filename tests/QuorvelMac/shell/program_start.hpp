#pragma once

// One of our programs started as a process in a test's temporary home: HOME points there (the XDG
// folders already do, through testkit::TempXdgHome), and its output goes to the test's unless
// `channels` keeps it apart.
#include <QProcess>
#include <QString>
#include <filesystem>
#include <functional>

#include "testkit/qt_wait.hpp"

namespace quorvel::testkit {

// False when the program did not start. `adjust` changes the environment it gets beyond HOME.
inline bool startInHome(QProcess& process, const QString& program,
                        const std::filesystem::path& home,
                        QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels,
                        const std::function<void(QProcessEnvironment&)>& adjust = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(home.string()));
    if (adjust)
        adjust(environment);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(channels);
    process.start(program, {});
    return process.waitForStarted(qtPatienceMs);
}

}  // namespace quorvel::testkit
