#pragma once

// What can stand where a state file should be, made at a path by a test: the kinds a user or
// another program on the machine can leave in the programs' folders. Each must end in an error
// that names the file, with the thing left as it was.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testkit/lowered_powers.hpp"

namespace quorvel::testkit {

struct OddFile {
    const char* name;
    void (*make)(const std::filesystem::path& at);
    // What the error's text says besides the path: for an errno, the system's own wording, which
    // is the locale's (glibc's Japanese in a Japanese session).
    std::string inError;
    // False for the regular files (too large, unreadable, endless).
    bool notRegular;
};

// A FIFO, a symbolic link to /dev/zero, a directory, a socket, a file one byte over the read
// bound, a file that cannot be opened for reading, and one whose size says 0 but whose reading
// runs past the bound. The last two are symbolic links into /proc: a kernel setting that is
// write-only even for root (the tests run as root, for whom a mode of 000 still reads), and the
// reader's own page map.
const std::vector<OddFile>& oddFiles();

// What tells a thing at a path left alone: its kind, inode, size and modification time, taken
// without following a symbolic link.
struct PathState {
    mode_t kind = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const PathState&) const = default;
};
// Fails the test when nothing is at the path.
PathState pathState(const std::filesystem::path& path);

// Puts a FIFO in the place of the file at `path` for the object's life: every read of the path
// fails with an error naming the file, while a write, which renames its new file over the FIFO,
// still succeeds. So a test shows that an operation which writes after a read stops instead of
// taking the failed read for an empty file. At the end the file comes back (or nothing, when
// there was none), unless something was written or removed in the FIFO's place meanwhile: that
// stays for the test to see. A test's own read of the path would block while the FIFO stands.
class FifoInPlace {
public:
    explicit FifoInPlace(std::filesystem::path path);
    ~FifoInPlace();
    FifoInPlace(const FifoInPlace&) = delete;
    FifoInPlace& operator=(const FifoInPlace&) = delete;

private:
    std::filesystem::path path_;
    // Where the file waits meanwhile: beside it, so that it moves back in one rename.
    std::filesystem::path setAside_;
    bool hadFile_ = false;
    PathState fifo_;
};

// A folder in which nothing new can be made, for the object's life, even by root (the tests run
// as root, whom a folder's mode alone does not stop). Where the file system and the process allow
// it, the folder is made immutable, which holds for every process. Elsewhere (tmpfs, overlayfs, a
// container without CAP_LINUX_IMMUTABLE) its write permission is taken away, and a thread that may
// write past a folder's mode (root's CAP_DAC_OVERRIDE) loses that power meanwhile (LoweredPowers):
// the folder then holds for the thread that made the object and for the threads and programs it
// starts meanwhile, not for those running already, so a test makes the object before it starts
// the program that should meet the folder. Make and end it on one thread. `made()` is false when
// neither way works, and `whyNotMade()` says why. At the end the folder (and the thread) are as
// they were.
class UnwritableFolder {
public:
    explicit UnwritableFolder(std::filesystem::path folder);
    ~UnwritableFolder();
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    bool made() const { return how_ != How::notMade; }
    const std::string& whyNotMade() const { return whyNotMade_; }
    // Whether the folder holds for programs that were running before it was made unwritable
    // (the immutable attribute), not only for those started from the making thread since.
    bool holdsForRunningPrograms() const { return how_ == How::immutable; }

private:
    enum class How { notMade, immutable, mode };
    std::filesystem::path folder_;
    How how_ = How::notMade;
    unsigned mode_ = 0;  // the folder's mode before it was taken away
    std::optional<LoweredPowers> powers_;
    std::string whyNotMade_;
};

}  // namespace quorvel::testkit
