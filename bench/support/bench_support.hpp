#pragma once

// What the benchmarks share: the length of a run, a home folder and a session bus of the run's
// own, waits that keep the event loop turning, and the arithmetic and sources of their figures.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "QuorvelShared/support/date.hpp"
#include "bus/keyring_service.hpp"
#include "bus/private_bus.hpp"

namespace quorvel::bench {

// How much a run does, from the program's arguments. Without any it measures. With "--short" (how
// the tests run every bench, under the sanitizers) it goes once through the bench's whole path
// with a few rounds only, to show that the bench still works: its figures then mean nothing, and
// nothing is judged by them. Any other argument is refused (std::runtime_error).
class RunLength {
public:
    RunLength(int argc, char** argv);
    // `full` in a measuring run, `few` in a short one.
    template <class T>
    T pick(T full, T few) const {
        return short_ ? few : full;
    }

private:
    bool short_ = false;
};

// Points XDG_DATA_HOME and XDG_CONFIG_HOME into a fresh temporary folder, so that the state files
// of the run stay its own; removes the folder at the end.
class TemporaryHome {
public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    std::filesystem::path data() const { return root_ / "data"; }

private:
    std::filesystem::path root_;
};

// A session bus of the run's own, which starts a keyring of its own on first use (the daemon's
// device keys): the shared notifications have fixed names, so that benches running at the same
// time (the tests run them all at once) never meet. Made before anything in the process asks Qt
// for the session bus; the programs the bench starts find it through their environment. The bus
// ends with the process, since GLib (libsecret) takes the loss of its bus for the session's end.
class PrivateSession {
public:
    PrivateSession();
    PrivateSession(const PrivateSession&) = delete;
    PrivateSession& operator=(const PrivateSession&) = delete;

private:
    testing::KeyringService keyring_;
    testing::PrivateBus bus_;
};

// A bench's main: runs `run` and gives its status; what it throws is written on standard error
// after the program's name, and the status is then 1.
int runReportingFailure(const char* program, int (*run)(int, char**), int argc, char** argv);

// Runs the event loop until `done` holds, looking again at least every `pollMs` for what arrives
// without an event of its own (a file another program writes). Throws, naming `what`, after a
// minute: a bench that stalls says where.
void spinUntil(const char* what, int pollMs, const std::function<bool()>& done);
inline void spinUntil(const char* what, const std::function<bool()>& done) {
    spinUntil(what, 1, done);
}

// Runs the event loop for `span`, so that what the process does meanwhile is what it does at rest.
void runFor(std::chrono::milliseconds span);

// The value at or above the share `p` (0 to 1) of the values: the nearest rank.
double percentile(std::vector<double> values, double p);

double milliseconds(std::chrono::steady_clock::time_point from,
                    std::chrono::steady_clock::time_point to);

// The resident memory of a process (VmRSS) in MB, or -1 when it cannot be read.
double residentMegabytes(std::int64_t pid);

// The CPU time a process has used so far, user and system, in seconds; throws std::runtime_error
// when it cannot be read.
double cpuSeconds(std::int64_t pid);

// A date `seconds` after the current whole second.
Date wholeSecondsFromNow(double seconds);

}  // namespace quorvel::bench
