// scripts/run.sh, the README's command that builds and starts the application, as a desktop user
// meets it: each refusal names what to do and comes before anything is installed or built. The
// script runs from a copy whose package step only leaves a mark, so nothing is installed here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/child_process.hpp"
#include "testkit/temp_xdg.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

struct ScriptRun {
    int status = -1;
    std::string errors;
};

class RunScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorvel-run-script.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "scripts");
        fs::copy_file(fs::path(QUORVEL_SOURCE_DIR) / "scripts/run.sh", root_ / "scripts/run.sh");
        testkit::writeFile(
            root_ / "scripts/install-deps.sh",
            "#!/usr/bin/env bash\ntouch \"$(dirname \"$0\")/../packages-asked\"\nexit 7\n");
        fs::permissions(root_ / "scripts/install-deps.sh", fs::perms::owner_all);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(root_ / "build", fs::perms::owner_all, ignored);
        fs::remove_all(root_, ignored);
    }

    // Runs the copy of run.sh with `extraEnvironment` added to this process's environment.
    ScriptRun run(const std::vector<std::string>& extraEnvironment) {
        const fs::path errors = root_ / "stderr";
        const std::string script = (root_ / "scripts/run.sh").string();
        const pid_t child = testkit::startChild([&] {
            const int out = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || ::dup2(out, STDERR_FILENO) < 0)
                return 98;
            for (const std::string& assignment : extraEnvironment)
                ::putenv(const_cast<char*>(assignment.c_str()));
            ::execlp("bash", "bash", script.c_str(), static_cast<char*>(nullptr));
            return 97;
        });
        ScriptRun result;
        result.status = testkit::waitForChild(child);
        result.errors = testkit::readFile(errors);
        return result;
    }

    bool packagesAsked() const { return fs::exists(root_ / "packages-asked"); }

    fs::path root_;
};

TEST_F(RunScriptTest, StartedThroughSudoItSaysToRunItAsTheUserAndDoesNothingElse) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can be started through sudo";
    for (const char* launcher : {"SUDO_USER=someone", "PKEXEC_UID=1000"}) {
        const ScriptRun run = this->run({launcher});
        EXPECT_EQ(run.status, 1) << launcher;
        EXPECT_NE(run.errors.find("started through sudo"), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("bash scripts/run.sh"), std::string::npos) << run.errors;
        EXPECT_FALSE(packagesAsked()) << launcher;
        EXPECT_FALSE(fs::exists(root_ / "build")) << launcher;
    }
}

TEST_F(RunScriptTest, WithoutSudoItGoesOnToThePackages) {
    // A run of its own, root's on a machine set up as root included, reaches the package step,
    // and its failure ends the script with that step's status.
    ::unsetenv("SUDO_USER");
    ::unsetenv("PKEXEC_UID");
    const ScriptRun run = this->run({});
    EXPECT_EQ(run.status, 7) << run.errors;
    EXPECT_TRUE(packagesAsked());
}

TEST_F(RunScriptTest, ABuildFolderItCannotWriteIsNamedWithTheWayOut) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any folder";
    fs::create_directories(root_ / "build");
    fs::permissions(root_ / "build", fs::perms::owner_read | fs::perms::owner_exec);
    const ScriptRun run = this->run({});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find((root_ / "build").string()), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("rm -rf"), std::string::npos) << run.errors;
    EXPECT_FALSE(packagesAsked());
}

}  // namespace
}  // namespace quorvel
