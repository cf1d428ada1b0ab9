// scripts/install-deps.sh, which the README's commands run first, as a user meets it: with sudo
// it asks sudo for the missing packages; on a Debian without sudo it names the line that installs
// them as root through su, and that line, run as root, installs them. Package queries and apt-get
// are stubs that record what they were asked.
#include <unistd.h>

#include <string>
#include <vector>

#include "script_copy.hpp"

namespace quorvel::scripttest {
namespace {

TEST(InstallDepsTest, MissingPackagesAreInstalledAsRootOrTheLineThatDoesItIsNamed) {
    struct Case {
        const char* name;
        bool sudo;  // installed
        std::vector<std::string> groups;
    };
    const std::vector<Case> cases = {
        {"with sudo", true, {"runtime", "build"}},
        {"without sudo", false, {"runtime", "build"}},
        {"without sudo, every group", false, {}},
    };
    const bool asRoot = ::geteuid() == 0;
    const uid_t user = asRoot ? nobody : ::geteuid();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptCopy tree;
        tree.copy("install-deps.sh");
        // Nothing is installed; apt-get notes each request in the tree.
        tree.stub("stubs/dpkg-query", "exit 1");
        tree.stub("stubs/apt-get", "echo \"$1\" >>\"$(dirname \"$0\")/../apt-get-asked\"");
        if (c.sudo)
            tree.stub("stubs/sudo", "exec \"$@\"");
        else
            tree.withoutOnPath({"sudo"});
        if (asRoot)
            tree.giveTo(user);
        std::string groups;
        for (const std::string& group : c.groups)
            groups += " " + group;

        const ScriptRun run = tree.run("install-deps.sh", {}, user, c.groups);
        const fs::path asked = tree.root() / "apt-get-asked";
        if (c.sudo) {
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(testkit::readFile(asked), "update\ninstall\n");
            continue;
        }
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_FALSE(fs::exists(asked));
        const std::string line =
            "su -c 'bash " + (tree.root() / "scripts/install-deps.sh").string() + groups + "'";
        EXPECT_NE(run.errors.find("sudo is not installed"), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("\n    " + line + "\n"), std::string::npos) << run.errors;
        if (!asRoot)
            continue;
        const ScriptRun pasted = tree.paste(line);
        EXPECT_EQ(pasted.status, 0) << pasted.errors;
        EXPECT_EQ(testkit::readFile(asked), "update\ninstall\n");
    }
}

}  // namespace
}  // namespace quorvel::scripttest
