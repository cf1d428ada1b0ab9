/*
 * Makes the odd things that can stand at a state file's path, lists them in a table for tests, and
 * records what a path holds so a test can see it was left alone. FifoInPlace moves an existing
 * file aside and puts a FIFO there. On destruction it moves the file back only if that same FIFO
 * still stands. UnwritableFolder first tries the immutable attribute. Failing that, it removes
 * write permission and withholds CAP_DAC_OVERRIDE through LoweredPowers. The destructor undoes
 * whichever way was used.
 */
#include "testkit/odd_files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <system_error>
#include <utility>

#include "QuorvelShared/support/files.hpp"
#include "testkit/lowered_powers.hpp"

namespace quorvel::testkit {
namespace {

namespace fs = std::filesystem;

void makeFifo(const fs::path& at) {
    ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0) << at;
}

void makeZeroLink(const fs::path& at) {
    fs::create_symlink("/dev/zero", at);
}

void makeDirectory(const fs::path& at) {
    fs::create_directory(at);
}

// The socket is bound and then closed, which leaves a socket file at the path.
void makeSocket(const fs::path& at) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The length check leaves room for the terminating NUL that strcpy writes.
    ASSERT_LT(at.string().size(), sizeof address.sun_path) << at;
    std::strcpy(address.sun_path, at.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << at;
    ::close(fd);
}

// Sparse: the bound is never written to disk.
void makeOversize(const fs::path& at) {
    // O_EXCL makes this fail when anything already stands at the path.
    const int fd = ::open(at.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << at;
    EXPECT_EQ(::write(fd, "{}", 2), 2);
    // The first two bytes are "{}", and the rest, up to one byte past the bound, is a hole that
    // reads as zeros.
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(files::maximumReadSize + 1)), 0);
    ::close(fd);
}

void makeUnreadable(const fs::path& at) {
    fs::create_symlink("/proc/sys/vm/drop_caches", at);
}

// A regular file of size 0 whose reading goes on far past the bound: the reader's own page map.
void makeEndless(const fs::path& at) {
    fs::create_symlink("/proc/self/pagemap", at);
}

}  // namespace

// The table is built once, on the first call, so the EACCES wording comes from the locale in
// effect then.
const std::vector<OddFile>& oddFiles() {
    static const std::vector<OddFile> kinds = {
        {"FIFO", makeFifo, "a FIFO", true},
        {"link to /dev/zero", makeZeroLink, "a character device", true},
        {"directory", makeDirectory, "a directory", true},
        {"socket", makeSocket, "a socket", true},
        {"one byte over the bound", makeOversize,
         std::to_string(files::maximumReadSize + 1) + " bytes", false},
        {"unreadable", makeUnreadable, std::generic_category().message(EACCES), false},
        {"empty by its size, endless by its content", makeEndless, "grew while being read", false},
    };
    return kinds;
}

// Masking with S_IFMT keeps only the kind bits. When lstat fails, every field stays 0.
PathState pathState(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << "nothing at " << path;
    return {info.st_mode & S_IFMT, info.st_ino, info.st_size, info.st_mtim.tv_sec,
            info.st_mtim.tv_nsec};
}

FifoInPlace::FifoInPlace(fs::path path)
    : path_(std::move(path)),
      setAside_(path_.parent_path() / ("." + path_.filename().string() + ".set-aside-by-test")) {
    std::error_code error;
    // symlink_status makes a dangling link count as a file. An error leaves hadFile_ false.
    hadFile_ = fs::exists(fs::symlink_status(path_, error));
    if (hadFile_)
        fs::rename(path_, setAside_);
    makeFifo(path_);
    // The kind and inode are recorded so the destructor can tell whether this same FIFO is still
    // there.
    fifo_ = pathState(path_);
}

FifoInPlace::~FifoInPlace() {
    struct stat info {};
    // A file renamed over the FIFO has another inode, so fifoStands is false.
    const bool fifoStands = ::lstat(path_.c_str(), &info) == 0 &&
                            (info.st_mode & S_IFMT) == fifo_.kind && info.st_ino == fifo_.inode;
    std::error_code error;
    if (!fifoStands) {
        // The new file stays, and the old one is dropped. The error is ignored when nothing was
        // set aside.
        fs::remove(setAside_, error);
        return;
    }
    EXPECT_EQ(::unlink(path_.c_str()), 0) << path_;
    if (hadFile_) {
        fs::rename(setAside_, path_, error);
        EXPECT_FALSE(error) << setAside_ << ": " << error.message();
    }
}

namespace {

// Sets or clears the immutable attribute: 0, or the errno of the failure when the file system or
// the process cannot.
int setImmutable(const std::filesystem::path& folder, bool on) {
    // Opening with O_DIRECTORY fails unless the path is a directory.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int flags = 0;
    int error = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? 0 : errno;
    if (error == 0) {
        // Only the immutable bit changes; the other flags are written back as they were read.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        error = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 ? 0 : errno;
    }
    ::close(fd);
    return error;
}

}  // namespace

UnwritableFolder::UnwritableFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    const int immutableError = setImmutable(folder_, true);
    if (immutableError == 0) {
        how_ = How::immutable;
        return;
    }
    const std::string noImmutable = "the immutable attribute cannot be set on " + folder_.string() +
                                    " (" + std::strerror(immutableError) + ")";
    struct stat info {};
    // The mode is read before chmod so the destructor can put it back.
    if (::stat(folder_.c_str(), &info) != 0) {
        whyNotMade_ = noImmutable + ", and the folder cannot be examined";
        return;
    }
    // Powers are lowered only when the thread holds CAP_DAC_OVERRIDE. Without it, the mode change
    // alone holds.
    if (LoweredPowers::held(CAP_DAC_OVERRIDE)) {
        powers_.emplace(std::initializer_list<int>{CAP_DAC_OVERRIDE});
        if (!powers_->lowered()) {
            whyNotMade_ =
                noImmutable +
                ", and root's power over a folder's mode cannot be withheld: " + powers_->failure();
            // Nothing was lowered, so there is nothing for the object to restore.
            powers_.reset();
            return;
        }
    }
    // The new mode is 0500: the owner may list and enter, and no one may write.
    if (::chmod(folder_.c_str(), S_IRUSR | S_IXUSR) != 0) {
        whyNotMade_ =
            noImmutable + ", and its mode cannot be changed (" + std::strerror(errno) + ")";
        // Resetting gives the capabilities back at once, since the folder is left unchanged.
        powers_.reset();
        return;
    }
    how_ = How::mode;
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the kind bits.
    mode_ = info.st_mode & 07777;
}

// The body runs before powers_ is destroyed, so the mode comes back while the capabilities are
// still lowered.
UnwritableFolder::~UnwritableFolder() {
    if (how_ == How::immutable) {
        EXPECT_EQ(setImmutable(folder_, false), 0) << "the folder stays immutable: " << folder_;
    }
    if (how_ == How::mode) {
        EXPECT_EQ(::chmod(folder_.c_str(), mode_), 0)
            << "the folder stays without write permission: " << folder_;
    }
}

}  // namespace quorvel::testkit
