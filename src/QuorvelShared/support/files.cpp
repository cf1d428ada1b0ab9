/*
 * Reads and writes small private state files through POSIX calls. Every open goes through
 * openRegularFile, which refuses anything but a regular file without blocking on it, and reads are
 * bounded by maximumReadSize. Writes go to a mkostemp temporary that is synced, closed and renamed
 * over the target, after which stale temporaries of the same file are swept. Folder helpers make
 * missing folders with owner-only mode and tighten existing ones. Failures are thrown as FileError
 * or FolderError carrying operation, path and errno.
 */
#include "QuorvelShared/support/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include "QuorvelShared/support/file_error.hpp"
#include "QuorvelShared/support/uri_characters.hpp"

namespace quorvel::files {
namespace {

// Owns a descriptor and closes it when the scope ends, so each throw in readIfPresent and
// writeAtomically releases it. A negative value owns nothing, so it can hold openRegularFile's -1.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and reports the result; close can report a failed delayed write.
    int close() {
        const int result = ::close(fd_);
        // fd_ becomes -1 even when close failed, so the destructor never closes the number a
        // second time.
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// What stands at a path, for an error's text.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    return "of an unknown kind";
}

[[noreturn]] void throwNotRegular(const std::filesystem::path& path, mode_t mode,
                                  FileOperation operation, std::string_view verb) {
    // A directory gets EISDIR; every other kind that is not a regular file gets ENOTSUP.
    throw FileError(operation, path, S_ISDIR(mode) ? EISDIR : ENOTSUP,
                    std::string(verb) + " " + path.string() + ": it is " + kindOf(mode) +
                        ", not a regular file");
}

[[noreturn]] void throwTooLarge(const std::filesystem::path& path, const std::string& size) {
    throw FileError(FileOperation::read, path, EFBIG,
                    "read " + path.string() + ": " + size + ", more than the " +
                        std::to_string(maximumReadSize) + " bytes a file read whole may hold");
}

std::string readAll(int fd, const std::filesystem::path& path, std::uintmax_t sizeAtOpening) {
    std::string contents;
    // The reservation is bounded because readIfPresent has already checked the size against
    // maximumReadSize.
    contents.reserve(static_cast<std::size_t>(sizeAtOpening));
    char buffer[16384];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(FileOperation::read, path, errno, "read " + path.string());
        }
        if (n == 0) {
            return contents;
        }
        // The check comes before the append, so contents never exceed the bound. For example, with
        // 16 MiB minus 100 bytes held and 16384 more read, the sum is over and the read stops.
        if (contents.size() + static_cast<std::size_t>(n) > maximumReadSize) {
            throwTooLarge(path, "it grew while being read");
        }
        contents.append(buffer, static_cast<std::size_t>(n));
    }
}

// The six characters mkstemp puts in place of "XXXXXX" are ASCII letters and digits.
bool isTemporaryOf(std::string_view entry, std::string_view prefix) {
    constexpr std::size_t suffixLength = 6;
    // With prefix ".state.json.", the entry ".state.json.a1B2c3" matches. ".state.json.a1B2c"
    // (five characters) does not, nor does a suffix holding '-'.
    if (entry.size() != prefix.size() + suffixLength || !entry.starts_with(prefix)) {
        return false;
    }
    for (const char c : entry.substr(prefix.size())) {
        if (!uri::isAlpha(c) && !uri::isDigit(c)) {
            return false;
        }
    }
    return true;
}

// A write that was interrupted (its process killed) leaves its temporary behind. Only those of
// this file that are older than a minute go: a younger one may be another process's write in
// progress. The write itself has succeeded by now, so a temporary that cannot be removed is left
// for the next write to try again.
void removeStaleTemporaries(const std::filesystem::path& folder, std::string_view prefix) {
    constexpr std::time_t staleAfterSeconds = 60;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    // A temporary last modified exactly 60 seconds ago is not yet below the cutoff and stays.
    const std::time_t cutoff = std::time(nullptr) - staleAfterSeconds;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryOf(entry->d_name, prefix)) {
            continue;
        }
        struct stat info {};
        // AT_SYMLINK_NOFOLLOW examines a symlink itself, so a link named like a temporary fails
        // S_ISREG and stays. A failed unlinkat is ignored.
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_mtime < cutoff) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

}  // namespace

int openRegularFile(const std::filesystem::path& path, int flags, FileOperation operation,
                    std::string_view verb, unsigned mode) {
    // O_NONBLOCK lets open return at once for a FIFO with no writer. On the regular file finally
    // returned, the flag has no effect on reads and writes.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
    struct stat info {};
    if (fd < 0) {
        // Some kinds cannot be opened at all (a socket gives ENXIO): say what stands there.
        const int error = errno;
        // ENOENT and ENOTDIR mean nothing stands there. For other errors, stat says what does. A
        // failed stat or a regular file leaves the open's own errno for the caller.
        if (error != ENOENT && error != ENOTDIR && ::stat(path.c_str(), &info) == 0 &&
            !S_ISREG(info.st_mode)) {
            throwNotRegular(path, info.st_mode, operation, verb);
        }
        // errno is restored because stat may have overwritten it.
        errno = error;
        return -1;
    }
    // The kind is checked on the opened descriptor, so it describes what was actually opened even
    // if the path changed after the open.
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        throw FileError(operation, path, error, std::string(verb) + " " + path.string());
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throwNotRegular(path, info.st_mode, operation, verb);
    }
    return fd;
}

std::optional<std::string> readIfPresent(const std::filesystem::path& path) {
    Descriptor fd(openRegularFile(path, O_RDONLY, FileOperation::read, "read"));
    if (fd.get() < 0) {
        // A missing file, or a plain file in place of a parent folder, reads as no file. Every
        // other open failure throws.
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        throw FileError(FileOperation::read, path, errno, "open " + path.string());
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw FileError(FileOperation::read, path, errno, "read " + path.string());
    }
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    if (size > maximumReadSize) {
        throwTooLarge(path, std::to_string(size) + " bytes");
    }
    return readAll(fd.get(), path, size);
}

void writeAtomically(const std::filesystem::path& path, std::string_view contents) {
    // For a bare name like "state.json", the parent path is empty and the temporary goes into "."
    // beside the file, keeping the rename within one folder.
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    // For "state.json", the prefix is ".state.json." and the template ".state.json.XXXXXX".
    // removeStaleTemporaries matches the same prefix.
    const std::string prefix = "." + path.filename().string() + ".";
    std::string temporary = (folder / (prefix + "XXXXXX")).string();
    // mkostemp rewrites the XXXXXX inside `temporary` in place, so afterwards it holds the real
    // name that fail and rename use.
    Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        throw FileError(FileOperation::write, path, errno,
                        "create a temporary file for " + path.string());
    }
    // fail removes the temporary and throws. The Descriptor closes a still-open descriptor during
    // unwinding.
    const auto fail = [&](int error, const char* step) {
        ::unlink(temporary.c_str());
        throw FileError(FileOperation::write, path, error, std::string(step) + " " + path.string());
    };
    if (::fchmod(fd.get(), S_IRUSR | S_IWUSR) != 0) {
        fail(errno, "chmod");
    }
    std::size_t written = 0;
    while (written < contents.size()) {
        // write may take fewer bytes than asked. The loop advances by n until every byte is
        // written.
        const ssize_t n = ::write(fd.get(), contents.data() + written, contents.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno, "write");
        }
        written += static_cast<std::size_t>(n);
    }
    // Syncing before the rename puts the new contents on disk before the name points at them.
    if (::fsync(fd.get()) != 0) {
        fail(errno, "fsync");
    }
    if (fd.close() != 0) {
        fail(errno, "close");
    }
    // rename replaces the target in one step: readers see either the old file or the new one
    // whole.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        fail(errno, "rename");
    }
    // This runs only after a successful rename, when the new file no longer carries a temporary
    // name.
    removeStaleTemporaries(folder, prefix);
}

bool exists(const std::filesystem::path& path) {
    std::error_code error;
    // The error_code overload returns false on failure instead of throwing.
    return std::filesystem::exists(path, error);
}

void removeIfPresent(const std::filesystem::path& path) {
    // unlink does not remove folders, so a folder at `path` throws.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
        throw FileError(FileOperation::remove, path, errno, "remove " + path.string());
    }
}

void createDirectories(const std::filesystem::path& folder, std::filesystem::perms mode) {
    if (folder.empty()) {
        return;  // the folder of a bare file name: the working folder
    }
    std::error_code error;
    // is_directory follows symlinks, so a link to a folder counts as present. Its error is
    // ignored: mkdir below reports the real failure.
    if (std::filesystem::is_directory(folder, error)) {
        return;
    }
    // Parents are made first. The inequality stops at the root, whose parent_path is itself.
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        createDirectories(folder.parent_path(), mode);
    }
    // EEXIST is accepted because another process may make the folder between the check and mkdir.
    // The next check confirms that what exists is a folder.
    if (::mkdir(folder.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
        throw FolderError(FileOperation::makeFolder, folder, errno, "create folder");
    }
    // A plain file at `folder` gives EEXIST from mkdir. It is caught here as ENOTDIR.
    if (!std::filesystem::is_directory(folder, error)) {
        throw FolderError(FileOperation::makeFolder, folder, ENOTDIR, "create folder");
    }
}

void keepFolderPrivate(const std::filesystem::path& folder) {
    const auto fail = [&](const std::string& what, int error) {
        throw FolderError(FileOperation::useFolder, folder, error, what);
    };
    struct stat info {};
    // stat follows symlinks, so a link to one's own folder passes, and chmod acts on the target.
    if (::stat(folder.c_str(), &info) != 0) {
        fail("examine folder", errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        fail("examine folder", ENOTDIR);
    }
    // A folder owned by another user is refused even when its mode is private.
    if (info.st_uid != ::geteuid()) {
        fail("folder owned by user " + std::to_string(info.st_uid) + ", not by user " +
                 std::to_string(::geteuid()),
             EPERM);
    }
    constexpr mode_t others = S_IRWXG | S_IRWXO;
    // Masking with S_IRWXU keeps only the owner bits, so 0755 becomes 0700 and setuid, setgid and
    // sticky bits go too. A mode already closed to others is left untouched.
    if ((info.st_mode & others) != 0 && ::chmod(folder.c_str(), info.st_mode & S_IRWXU) != 0) {
        fail("make folder private", errno);
    }
}

}  // namespace quorvel::files
