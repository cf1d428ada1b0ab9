// The folder the tests make unwritable holds for root in both of its ways: the immutable
// attribute, and, where that cannot be set, the folder's mode with root's power over it taken from
// the thread. The second way is tried here wherever this thread may give up CAP_LINUX_IMMUTABLE,
// so that a machine whose file system takes the attribute still runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "testkit/child_process.hpp"
#include "testkit/lowered_powers.hpp"
#include "testkit/odd_files.hpp"
#include "testkit/temp_xdg.hpp"

namespace quorvel::testkit {
namespace {

namespace fs = std::filesystem;

bool threadMakes(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// A program this thread starts: touch(1).
bool programMakes(const fs::path& file) {
    const pid_t child = startChild([&] {
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet < 0 || ::dup2(quiet, STDERR_FILENO) < 0)
            return 98;
        ::execlp("touch", "touch", file.c_str(), static_cast<char*>(nullptr));
        return 97;
    });
    const int status = waitForChild(child);
    EXPECT_LT(status, 97) << "touch did not start";
    return status == 0;
}

TEST(UnwritableFolderTest, NothingNewIsMadeThereByTheThreadOrItsProgramsUntilItEnds) {
    struct Case {
        const char* name;
        bool immutableWithheld;
    };
    const Case cases[] = {
        {"the immutable attribute where it can be set", false},
        {"the folder's mode, the immutable attribute withheld", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempXdgHome home;
        const fs::path folder = home.root() / "held";
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::owner_all);
        const bool overridesModes = LoweredPowers::held(CAP_DAC_OVERRIDE);
        const bool setsImmutable = LoweredPowers::held(CAP_LINUX_IMMUTABLE);
        const int marks = ::prctl(PR_GET_SECUREBITS);
        {
            std::optional<LoweredPowers> withheld;
            if (c.immutableWithheld) {
                withheld.emplace(std::initializer_list<int>{CAP_LINUX_IMMUTABLE});
                if (!withheld->lowered())
                    GTEST_SKIP() << withheld->failure();
            }
            UnwritableFolder unwritable(folder);
            // Where this thread could give up a power, the folder's mode is a way that works.
            ASSERT_TRUE(unwritable.made() || !c.immutableWithheld) << unwritable.whyNotMade();
            if (!unwritable.made())
                GTEST_SKIP() << unwritable.whyNotMade();
            EXPECT_FALSE(threadMakes(folder / "by-thread"));
            EXPECT_FALSE(programMakes(folder / "by-program"));
            EXPECT_TRUE(fs::is_empty(folder));
        }
        EXPECT_EQ(LoweredPowers::held(CAP_DAC_OVERRIDE), overridesModes);
        EXPECT_EQ(LoweredPowers::held(CAP_LINUX_IMMUTABLE), setsImmutable);
        EXPECT_EQ(::prctl(PR_GET_SECUREBITS), marks);
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_TRUE(threadMakes(folder / "by-thread"));
        EXPECT_TRUE(programMakes(folder / "by-program"));
    }
}

}  // namespace
}  // namespace quorvel::testkit
