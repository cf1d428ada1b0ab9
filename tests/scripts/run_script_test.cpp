// scripts/run.sh, the README's command that builds and starts the application, as a desktop user
// meets it: each refusal names what to do and comes before anything is installed or built. The
// script runs from a copy whose package step only leaves a mark, so nothing is installed here.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "script_copy.hpp"

namespace quorvel::scripttest {
namespace {

class RunScriptTest : public ::testing::Test {
protected:
    void SetUp() override { prepare(tree); }

    // The package step leaves its mark and, unless told otherwise, fails with its own status.
    static void prepare(ScriptCopy& copy) {
        copy.copy("run.sh");
        copy.stub("scripts/install-deps.sh",
                  "touch \"$(dirname \"$0\")/../packages-asked\"\nexit \"${PACKAGES_STATUS:-7}\"");
    }
    static bool packagesAsked(const ScriptCopy& copy) {
        return fs::exists(copy.root() / "packages-asked");
    }
    bool packagesAsked() const { return packagesAsked(tree); }

    ScriptCopy tree;
};

TEST_F(RunScriptTest, StartedThroughSudoItSaysToRunItAsTheUserAndDoesNothingElse) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can be started through sudo";
    for (const char* launcher : {"SUDO_USER=someone", "PKEXEC_UID=1000"}) {
        const ScriptRun run = tree.run("run.sh", {launcher});
        EXPECT_EQ(run.status, 1) << launcher;
        EXPECT_NE(run.errors.find("started through sudo"), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("bash scripts/run.sh"), std::string::npos) << run.errors;
        EXPECT_FALSE(packagesAsked()) << launcher;
        EXPECT_FALSE(fs::exists(tree.root() / "build")) << launcher;
    }
}

TEST_F(RunScriptTest, WithoutSudoItGoesOnToThePackages) {
    // A run of its own, root's on a machine set up as root included, reaches the package step,
    // and its failure ends the script with that step's status.
    const ScriptRun run = tree.run("run.sh", {});
    EXPECT_EQ(run.status, 7) << run.errors;
    EXPECT_TRUE(packagesAsked());
}

// A build folder that another user (root, through an earlier run) owns is named with the
// smallest command that gives it back, and nothing is removed: build/ alone, build/release with
// what it holds. The command is one that exists on the machine: sudo's where it is installed, su's
// (a Debian installed with a root password) where it is not. As root, the script runs as an
// unprivileged user, for whom root's folder is what it is for a desktop user, and each line it
// gives is then run as root, after which the script goes on to the packages; otherwise the
// folder's write permission is taken away.
TEST_F(RunScriptTest, ABuildFolderItCannotWriteIsNamedWithTheWayOut) {
    struct Case {
        const char* name;
        std::vector<const char*> unwritable;
        bool sudo;  // installed
    };
    const std::vector<Case> cases = {
        {"the build folder", {"build"}, true},
        {"the release build", {"build/release"}, true},
        {"both", {"build", "build/release"}, true},
        {"the build folder, no sudo", {"build"}, false},
        {"both, no sudo", {"build", "build/release"}, false},
    };
    const bool asRoot = ::geteuid() == 0;
    const uid_t runner = asRoot ? nobody : ::geteuid();
    const std::string me = userName(runner);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptCopy copy;
        prepare(copy);
        // The sudo found runs the command as it is, which root's own run of the line does too.
        if (c.sudo)
            copy.stub("stubs/sudo", "exec \"$@\"");
        else
            copy.withoutOnPath({"sudo"});
        fs::create_directories(copy.root() / "build/release");
        if (asRoot)
            copy.giveTo(runner);
        for (const char* folder : c.unwritable) {
            const fs::path path = copy.root() / folder;
            if (asRoot)
                ASSERT_EQ(::chown(path.c_str(), 0, 0), 0) << path;
            else
                fs::permissions(path, fs::perms::owner_read | fs::perms::owner_exec);
        }

        const ScriptRun run = copy.run("run.sh", {}, runner);
        EXPECT_EQ(run.status, 1) << run.errors;
        const auto asRootLine = [&](const std::string& command) {
            return c.sudo ? "sudo " + command : "su -c '" + command + "'";
        };
        std::vector<std::string> advice;
        if (c.unwritable.front() == std::string("build"))
            advice.push_back(asRootLine("chown " + me + ": " + (copy.root() / "build").string()));
        if (c.unwritable.back() == std::string("build/release"))
            advice.push_back(
                asRootLine("chown -R " + me + ": " + (copy.root() / "build/release").string()));
        std::string expected =
            "run.sh: a build folder belongs to another user (an earlier run as root?) and you "
            "cannot write it. Make it yours, then run this again:\n";
        for (const std::string& line : advice)
            expected += "    " + line + "\n";
        EXPECT_EQ(run.errors, expected);
        EXPECT_FALSE(packagesAsked(copy));

        if (!asRoot)
            continue;
        for (const std::string& line : advice) {
            const ScriptRun pasted = copy.paste(line);
            EXPECT_EQ(pasted.status, 0) << line << ": " << pasted.errors;
        }
        EXPECT_EQ(copy.run("run.sh", {}, runner).status, 7);
        EXPECT_TRUE(packagesAsked(copy));
    }
}

// The first build is announced as a long one; a start with the program built says nothing of it.
TEST_F(RunScriptTest, OnlyTheFirstBuildIsAnnouncedAsTakingMinutes) {
    struct Case {
        const char* name;
        std::vector<const char*> present;
        bool announced;
    };
    const std::vector<Case> cases = {
        {"nothing built", {}, true},
        {"configured, the program not built", {"build.ninja"}, true},
        {"built", {"build.ninja", "bin/QuorvelMac"}, false},
    };
    // The build makes the program, which ends at once.
    tree.stub("stubs/cmake",
              "[ \"$1\" = --build ] || exit 0\nmkdir -p \"$2/bin\"\n"
              "printf '#!/bin/sh\\n' >\"$2/bin/QuorvelMac\"\nchmod +x \"$2/bin/QuorvelMac\"");
    const fs::path release = tree.root() / "build/release";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(tree.root() / "build");
        fs::create_directories(release / "bin");
        for (const char* file : c.present) {
            testkit::writeFile(release / file, "#!/bin/sh\n");
            fs::permissions(release / file, fs::perms::owner_all);
        }
        const ScriptRun run = tree.run("run.sh", {"PACKAGES_STATUS=0"});
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors.find("the first build takes some minutes") != std::string::npos,
                  c.announced)
            << run.errors;
    }
}

}  // namespace
}  // namespace quorvel::scripttest
