#pragma once

// The errors of file and folder operations, carrying what a person needs to act on them: the
// path and what was being done with it. They derive from the types these operations have always
// thrown, so every existing catch still takes them; a caller that words failures for a window
// catches FileFailure, the base both share.
#include <filesystem>
#include <string>
#include <system_error>

namespace quorvel::files {

enum class FileOperation {
    read,
    write,
    remove,
    lock,        // opening or locking a lock file
    makeFolder,  // making a folder or one of its parents
    useFolder,   // one of the programs' own folders that exists but cannot be used as it is
};

// The file or folder of a failed operation, what was being done with it, and errno.
class FileFailure {
public:
    FileOperation operation() const { return operation_; }
    const std::filesystem::path& path() const { return path_; }
    int errorNumber() const { return errorNumber_; }

protected:
    FileFailure(FileOperation operation, std::filesystem::path path, int errorNumber)
        : operation_(operation), path_(std::move(path)), errorNumber_(errorNumber) {}
    ~FileFailure() = default;
    FileFailure(const FileFailure&) = default;
    FileFailure& operator=(const FileFailure&) = default;

private:
    FileOperation operation_;
    std::filesystem::path path_;
    int errorNumber_;
};

// A file that cannot be read, written, removed or locked. `what` is the text for logs; the
// errno text is added to it as std::system_error does.
class FileError : public std::system_error, public FileFailure {
public:
    FileError(FileOperation operation, const std::filesystem::path& path, int errorNumber,
              const std::string& what);
};

// A folder that cannot be made or used: a filesystem_error naming the folder, as the folder
// helpers have always thrown.
class FolderError : public std::filesystem::filesystem_error, public FileFailure {
public:
    FolderError(FileOperation operation, const std::filesystem::path& folder, int errorNumber,
                const std::string& what);
};

}  // namespace quorvel::files
