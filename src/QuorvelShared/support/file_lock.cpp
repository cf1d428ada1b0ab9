/*
 * Takes and releases a blocking exclusive flock on a lock file, derives a data file's lock-file
 * path, and hands out one process-wide mutex per lock file. The mutex is keyed by the normalised
 * absolute path, so different spellings of one path share it.
 */
#include "QuorvelShared/support/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>

namespace quorvel::files {

ExclusiveFileLock::ExclusiveFileLock(const std::filesystem::path& lockFile) {
    // openRegularFile itself throws for anything that is not a regular file, so -1 here only means
    // the open failed, with errno still set.
    fd_ = openRegularFile(lockFile, O_RDWR | O_CREAT, FileOperation::lock, "open lock file",
                          S_IRUSR | S_IWUSR);
    if (fd_ < 0) {
        const int error = errno;
        throw FileError(FileOperation::lock, lockFile, error,
                        "open lock file " + lockFile.string());
    }
    // flock waits until other holders release the file. A signal's EINTR restarts the wait instead
    // of failing it.
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR) {
            continue;
        }
        const int error = errno;
        ::close(fd_);
        throw FileError(FileOperation::lock, lockFile, error, "lock " + lockFile.string());
    }
}

ExclusiveFileLock::~ExclusiveFileLock() {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
}

std::filesystem::path coordinationLockFile(const std::filesystem::path& dataFile) {
    return dataFile.parent_path() / ("." + dataFile.filename().string() + ".lock");
}

std::mutex& processMutexFor(const std::filesystem::path& lockFile) {
    // Function-local statics are built once on first use, thread-safely. registryMutex guards the
    // map only while a slot is found or made.
    static std::mutex registryMutex;
    static std::map<std::filesystem::path, std::unique_ptr<std::mutex>> mutexes;
    std::error_code error;
    // If absolute fails, the key falls back to the normalised path as given.
    std::filesystem::path key = std::filesystem::absolute(lockFile, error).lexically_normal();
    if (error) {
        key = lockFile.lexically_normal();
    }
    std::lock_guard guard(registryMutex);
    // Entries are never erased, so the returned reference stays valid for the rest of the process.
    auto& slot = mutexes[key];
    if (!slot) {
        slot = std::make_unique<std::mutex>();
    }
    return *slot;
}

}  // namespace quorvel::files
