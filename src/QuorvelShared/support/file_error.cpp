#include "QuorvelShared/support/file_error.hpp"

#include <cerrno>

namespace quorvel::files {
namespace {

// An error without a number of its own still says that input or output failed.
int numberOrIO(int errorNumber) {
    return errorNumber != 0 ? errorNumber : EIO;
}

}  // namespace

FileError::FileError(FileOperation operation, const std::filesystem::path& path, int errorNumber,
                     const std::string& what)
    : std::system_error(numberOrIO(errorNumber), std::generic_category(), what),
      FileFailure(operation, path, numberOrIO(errorNumber)) {}

FolderError::FolderError(FileOperation operation, const std::filesystem::path& folder,
                         int errorNumber, const std::string& what)
    : std::filesystem::filesystem_error(
          what, folder, std::error_code(numberOrIO(errorNumber), std::generic_category())),
      FileFailure(operation, folder, numberOrIO(errorNumber)) {}

}  // namespace quorvel::files
