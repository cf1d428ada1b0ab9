/*
 * Gives the benches their shared support: argument parsing, an XDG home and a session bus of the
 * run's own, event-loop waits, and figures read from /proc.
 */
#include "support/bench_support.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "QuorvelShared/support/clock.hpp"

namespace quorvel::bench {

RunLength::RunLength(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // Every argument must be --short; giving it more than once is accepted.
        if (std::string(argv[i]) != "--short")
            throw std::runtime_error(std::string("unknown argument ") + argv[i] +
                                     " (the only one is --short)");
        short_ = true;
    }
}

int runReportingFailure(const char* program, int (*run)(int, char**), int argc, char** argv) {
    try {
        // Only std::exception is caught and reported; anything else thrown propagates.
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
        return 1;
    }
}

TemporaryHome::TemporaryHome() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorvel-bench.XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so pattern then holds the created folder.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("no temporary folder");
    root_ = pattern;
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
}

TemporaryHome::~TemporaryHome() {
    std::error_code ignored;
    // An error_code is used so that the destructor never throws.
    std::filesystem::remove_all(root_, ignored);
}

// keyring_ is declared before bus_, so it exists when its service folder is passed to the bus.
PrivateSession::PrivateSession()
    : bus_(testing::PrivateBus::Kind::session,
           {.serviceFolders = {keyring_.serviceFolder()}, .endsWithProcess = true}) {}

void spinUntil(const char* what, int pollMs, const std::function<bool()>& done) {
    QDeadlineTimer deadline(60000);
    while (!done()) {
        if (deadline.hasExpired())
            throw std::runtime_error(std::string("the bench waited too long for ") + what);
        // Each pass waits at most pollMs for events before checking done again.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, pollMs);
    }
}

void runFor(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    // This is the nearest rank. With 200 values and p = 0.5: ceil(100) - 1 = 99, the 100th
    // smallest value.
    const auto index = static_cast<std::size_t>(std::ceil(p * values.size())) - 1;
    return values[std::min(index, values.size() - 1)];
}

double milliseconds(std::chrono::steady_clock::time_point from,
                    std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double residentMegabytes(std::int64_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    }
    return -1;
}

double cpuSeconds(std::int64_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    // The fields are counted after the program's name, which is in parentheses and may hold
    // blanks: the state is the third field, the user and system times the 14th and 15th.
    const auto nameEnd = text.rfind(')');
    std::istringstream fields(nameEnd == std::string::npos ? "" : text.substr(nameEnd + 1));
    std::string field;
    unsigned long long user = 0, system = 0;
    // The first field after the closing parenthesis is the state, field 3.
    int index = 3;
    for (; index <= 15 && fields >> field; ++index) {
        if (index == 14)
            user = std::stoull(field);
        if (index == 15)
            system = std::stoull(field);
    }
    // If the stream ran out before field 15, the times were not read.
    if (index <= 15)
        throw std::runtime_error("no CPU time for process " + std::to_string(pid));
    // The times are in clock ticks, and sysconf gives the ticks per second.
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

Date wholeSecondsFromNow(double seconds) {
    return Date{std::floor(systemClock().now().secondsSinceReferenceDate) + seconds};
}

}  // namespace quorvel::bench
