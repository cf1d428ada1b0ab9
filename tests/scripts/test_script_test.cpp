// scripts/test.sh, the README's test command, run as root for a user: what it makes in the tree
// goes to the user who called sudo, or, run through su, to the owner of the checkout, however the
// run ends, so that the user's own scripts/run.sh can build beside it and the user can remove it.
// The script runs from a copy whose packages, form check, builds and tests are stubs: the builds
// only make their folders and a file in each.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "script_copy.hpp"

namespace quorvel::scripttest {
namespace {

uid_t ownerOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_uid;
}

// Every owner found in the folder and below it.
std::vector<uid_t> ownersWithin(const fs::path& folder) {
    std::vector<uid_t> owners{ownerOf(folder)};
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        owners.push_back(ownerOf(entry.path()));
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    return owners;
}

TEST(TestScriptTest, AsRootWhatItMadeGoesToTheUserHoweverItEnds) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root gives folders to another user";
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        uid_t checkoutOwner;
        bool buildThere;  // made before the run, by root
        int status;       // -1: ended by the signal
        bool fuzzMade;
        uid_t user;  // who is given what the run made
    };
    const std::string sudo = "SUDO_UID=" + std::to_string(nobody);
    const std::string sudoGroup = "SUDO_GID=" + std::to_string(nobody);
    const std::vector<Case> cases = {
        {"every step passes", {sudo, sudoGroup}, 0, false, 0, true, nobody},
        {"a test fails", {sudo, sudoGroup, "TESTS_STATUS=1"}, 0, false, 1, false, nobody},
        {"ended by a signal", {sudo, sudoGroup, "TESTS_SIGNAL=TERM"}, 0, false, -1, false, nobody},
        {"the build folder was there", {sudo, sudoGroup}, 0, true, 0, true, nobody},
        {"as root alone", {}, 0, false, 0, true, 0},
        {"through su in the user's checkout", {}, nobody, false, 0, true, nobody},
        {"through su, a test fails", {"TESTS_STATUS=1"}, nobody, false, 1, false, nobody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptCopy tree;
        tree.copy("test.sh");
        for (const char* step : {"install-deps.sh", "check-format.sh"})
            tree.stub(std::string("scripts/") + step, "exit 0");
        tree.stub("scripts/test-env.sh", "exec \"$@\"");
        tree.stub("stubs/localedef", "exit 0");
        // Configuring makes the build folder, building a program in it.
        tree.stub("stubs/cmake",
                  "if [ \"$1\" = --build ]; then mkdir -p \"$2/bin\" && touch \"$2/bin/program\";\n"
                  "else while [ \"$1\" != -B ]; do shift; done; mkdir -p \"$2\" && touch "
                  "\"$2/CMakeCache.txt\"; fi");
        tree.stub("stubs/ctest",
                  "[ -z \"${TESTS_SIGNAL:-}\" ] || kill -\"$TESTS_SIGNAL\" \"$PPID\"\n"
                  "exit \"${TESTS_STATUS:-0}\"");
        if (c.checkoutOwner != 0)
            tree.giveTo(c.checkoutOwner);
        if (c.buildThere)
            fs::create_directories(tree.root() / "build");

        const ScriptRun run = tree.run("test.sh", c.environment);
        EXPECT_EQ(run.status, c.status) << run.errors;
        EXPECT_EQ(ownerOf(tree.root() / "build"), c.buildThere ? 0 : c.user);
        EXPECT_EQ(ownersWithin(tree.root() / "build/asan"), std::vector<uid_t>{c.user});
        ASSERT_EQ(fs::exists(tree.root() / "build/fuzz"), c.fuzzMade);
        if (c.fuzzMade) {
            EXPECT_EQ(ownersWithin(tree.root() / "build/fuzz"), std::vector<uid_t>{c.user});
        }
        EXPECT_EQ(ownerOf(tree.root() / "scripts"), c.checkoutOwner);
        if (c.checkoutOwner != 0) {
            const ScriptRun removal = tree.paste("rm -rf build", c.checkoutOwner);
            EXPECT_EQ(removal.status, 0) << removal.errors;
            EXPECT_FALSE(fs::exists(tree.root() / "build"));
        }
    }
}

}  // namespace
}  // namespace quorvel::scripttest
