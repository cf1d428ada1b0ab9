#include "QuorvelPlatform/process/standard_descriptors.hpp"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace quorvel {

void openClosedStandardDescriptors() noexcept {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // An open takes the lowest free number, which is this one once the lower ones are open.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

}  // namespace quorvel
