/*
 * Lowers capabilities for the calling thread only, using the raw capget and capset calls. The
 * constructor first saves the thread's sets. For user 0 it then sets SECBIT_NOROOT unless it is
 * already set. Last it clears the named bits from the effective set. If a later step fails, the
 * earlier ones are undone, so a failed object changes nothing. The destructor writes the saved
 * sets back before it clears the mark.
 */
#include "testkit/lowered_powers.hpp"

#include <gtest/gtest.h>
#include <linux/securebits.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorvel::testkit {
namespace {

using Sets = __user_cap_data_struct[_LINUX_CAPABILITY_U32S_3];

// The calling thread's sets: the system calls, not glibc's wrappers, which reach every thread.
bool readSets(Sets& sets) {
    // A pid of 0 in the header names the calling thread, and version 3 carries two 32-bit words
    // per set.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, sets) == 0;
}

bool writeSets(Sets& sets) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, sets) == 0;
}

// Must be called right after the failing call, before anything else can change errno.
std::string because(const char* what) {
    return std::string(what) + " (" + std::strerror(errno) + ")";
}

}  // namespace

LoweredPowers::LoweredPowers(std::initializer_list<int> capabilities) {
    if (!readSets(saved_)) {
        failure_ = because("the thread's capabilities cannot be read");
        return;
    }
    if (::getuid() == 0 || ::geteuid() == 0) {
        const int marks = ::prctl(PR_GET_SECUREBITS);
        if (marks < 0) {
            failure_ = because("the thread's security bits cannot be read");
            return;
        }
        // When the mark is already set, marksToRestore_ stays empty, so the destructor leaves the
        // existing mark in place.
        if ((marks & SECBIT_NOROOT) == 0) {
            if (::prctl(PR_SET_SECUREBITS, marks | SECBIT_NOROOT) != 0) {
                failure_ = because(
                    "the programs this thread starts would get root's powers "
                    "back: SECBIT_NOROOT cannot be set");
                return;
            }
            marksToRestore_ = marks;
        }
    }
    Sets lowered;
    std::memcpy(lowered, saved_, sizeof lowered);
    // Only the effective set is cleared. The permitted set keeps each bit, so writeSets(saved_)
    // can raise it again. Capability 33, for instance, clears bit 1 of word 1.
    for (const int capability : capabilities)
        lowered[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
    if (!writeSets(lowered)) {
        failure_ = because("the thread's capabilities cannot be lowered");
        // Clears the mark set just above, so a failure leaves the thread as it found it.
        if (marksToRestore_)
            ::prctl(PR_SET_SECUREBITS, *marksToRestore_);
        return;
    }
    lowered_ = true;
}

LoweredPowers::~LoweredPowers() {
    // A failed constructor has changed nothing, so there is nothing to give back.
    if (!lowered_)
        return;
    // The capabilities first: clearing the mark takes CAP_SETPCAP.
    EXPECT_TRUE(writeSets(saved_)) << because("the thread's capabilities stay lowered");
    if (marksToRestore_) {
        EXPECT_EQ(::prctl(PR_SET_SECUREBITS, *marksToRestore_), 0)
            << because("the thread's programs stay without root's powers");
    }
}

bool LoweredPowers::held(int capability) {
    Sets sets;
    return readSets(sets) && (sets[CAP_TO_INDEX(capability)].effective & CAP_TO_MASK(capability));
}

}  // namespace quorvel::testkit
