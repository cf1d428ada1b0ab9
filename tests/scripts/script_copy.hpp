#pragma once

// A copy of the README's scripts in a temporary tree, run with their heavy steps (packages,
// builds, tests) replaced by stubs that only leave marks, so that nothing is installed or built.
// Stubs for programs found on the PATH (cmake, ctest) go to stubs/, which comes first on it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/child_process.hpp"
#include "testkit/temp_xdg.hpp"

namespace quorvel::scripttest {

namespace fs = std::filesystem;

// The unprivileged user a test that runs as root runs a script as.
inline constexpr uid_t nobody = 65534;

struct ScriptRun {
    int status = -1;
    std::string errors;
};

inline std::string userName(uid_t uid) {
    const passwd* entry = ::getpwuid(uid);
    return entry != nullptr ? entry->pw_name : std::to_string(uid);
}

class ScriptCopy {
public:
    ScriptCopy() {
        char pattern[] = "/tmp/quorvel-script.XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            throw std::runtime_error("no temporary folder for the scripts");
        root_ = pattern;
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
        fs::create_directories(root_ / "scripts");
        fs::create_directories(root_ / "stubs");
    }
    ~ScriptCopy() {
        std::error_code ignored;
        for (const char* folder : {"build", "build/release"})
            fs::permissions(root_ / folder, fs::perms::owner_all, ignored);
        fs::remove_all(root_, ignored);
    }
    ScriptCopy(const ScriptCopy&) = delete;
    ScriptCopy& operator=(const ScriptCopy&) = delete;

    const fs::path& root() const { return root_; }

    void copy(const std::string& script) {
        fs::copy_file(fs::path(QUORVEL_SOURCE_DIR) / "scripts" / script,
                      root_ / "scripts" / script);
    }

    // An executable bash script at `relative` (e.g. "scripts/install-deps.sh", "stubs/cmake").
    void stub(const std::string& relative, const std::string& body) {
        testkit::writeFile(root_ / relative, "#!/usr/bin/env bash\n" + body + "\n");
        fs::permissions(root_ / relative, fs::perms::owner_all | fs::perms::group_read |
                                              fs::perms::group_exec | fs::perms::others_read |
                                              fs::perms::others_exec);
    }

    // Leaves the commands named out of the PATH the scripts run with: it becomes stubs/ and a
    // folder of links to every other command the PATH finds, as on a machine without them.
    void withoutOnPath(const std::vector<std::string>& commands) {
        const fs::path tools = root_ / "tools";
        fs::create_directories(tools);
        std::string folders = std::getenv("PATH");
        for (std::size_t start = 0; start <= folders.size();) {
            const std::size_t end = std::min(folders.find(':', start), folders.size());
            const fs::path folder = folders.substr(start, end - start);
            start = end + 1;
            std::error_code missing;
            for (const auto& entry : fs::directory_iterator(folder, missing)) {
                const std::string name = entry.path().filename();
                if (std::find(commands.begin(), commands.end(), name) == commands.end() &&
                    !fs::exists(fs::symlink_status(tools / name)))
                    fs::create_symlink(entry.path(), tools / name);
            }
        }
        searchPath_ = tools.string();
    }

    // Runs scripts/<script> with none of the launchers' variables (sudo's, pkexec's) but those in
    // `environment`, stubs/ first on the PATH and the tree as home and working folder; as the
    // user `as` through setpriv when that is not this process's.
    ScriptRun run(const std::string& script, const std::vector<std::string>& environment,
                  uid_t as = ::geteuid(), const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> command{(root_ / "scripts" / script).string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return start(command, environment, as);
    }

    // Runs a line a script gave as advice, as a user pastes it into their shell, with the same
    // PATH and folders as the scripts.
    ScriptRun paste(const std::string& line, uid_t as = ::geteuid()) {
        return start({"-c", line}, {}, as);
    }

    // Gives the whole tree to `owner`, so that a script run as that user may use it.
    void giveTo(uid_t owner) const {
        for (const auto& entry : fs::recursive_directory_iterator(root_))
            EXPECT_EQ(::lchown(entry.path().c_str(), owner, owner), 0) << entry.path();
        EXPECT_EQ(::lchown(root_.c_str(), owner, owner), 0) << root_;
    }

private:
    ScriptRun start(const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment, uid_t as) {
        const fs::path errors = root_ / "stderr";
        const std::string searchPath = "PATH=" + (root_ / "stubs").string() + ":" + searchPath_;
        const std::string home = "HOME=" + root_.string();
        std::vector<std::string> command;
        if (as != ::geteuid())
            command = {"setpriv", "--reuid=" + std::to_string(as), "--regid=" + std::to_string(as),
                       "--clear-groups"};
        command.emplace_back("bash");
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : command)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const pid_t child = testkit::startChild([&] {
            const int out = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || ::dup2(out, STDERR_FILENO) < 0 || ::chdir(root_.c_str()) != 0)
                return 98;
            for (const char* launcher : {"SUDO_USER", "SUDO_UID", "SUDO_GID", "PKEXEC_UID"})
                ::unsetenv(launcher);
            for (const std::string& assignment : environment)
                ::putenv(const_cast<char*>(assignment.c_str()));
            ::putenv(const_cast<char*>(searchPath.c_str()));
            ::putenv(const_cast<char*>(home.c_str()));
            ::execvp(argv.front(), argv.data());
            return 97;
        });
        ScriptRun result;
        result.status = testkit::waitForChild(child);
        result.errors = testkit::readFile(errors);
        return result;
    }

    fs::path root_;
    std::string searchPath_ = std::getenv("PATH");
};

}  // namespace quorvel::scripttest
