#pragma once

// Some of root's powers over files taken from the calling thread for a while, so that the thread
// meets a folder's mode or the immutable attribute's refusal as an ordinary user would. A thread's
// capabilities are its own: threads already running keep theirs. The threads and programs it
// starts meanwhile are held too: for a process of user 0, the thread is marked so that a program
// it starts gets none of root's powers (SECBIT_NOROOT), which an exec as root would otherwise give
// back in full. Lower and restore on the same thread.
#include <linux/capability.h>

#include <initializer_list>
#include <optional>
#include <string>

namespace quorvel::testkit {

class LoweredPowers {
public:
    // Takes the named capabilities (CAP_DAC_OVERRIDE, CAP_LINUX_IMMUTABLE ...) out of the thread's
    // effective set. When that cannot be done wholly (a process of user 0 that may not mark the
    // thread: no CAP_SETPCAP), nothing is changed and failure() says why.
    explicit LoweredPowers(std::initializer_list<int> capabilities);
    // Gives the thread its capabilities and its mark back.
    ~LoweredPowers();
    LoweredPowers(const LoweredPowers&) = delete;
    LoweredPowers& operator=(const LoweredPowers&) = delete;

    bool lowered() const { return lowered_; }
    const std::string& failure() const { return failure_; }

    // True when the calling thread has `capability` in its effective set.
    static bool held(int capability);

private:
    __user_cap_data_struct saved_[_LINUX_CAPABILITY_U32S_3]{};
    // The thread's security bits before this marked it; none when it was marked already.
    std::optional<int> marksToRestore_;
    bool lowered_ = false;
    std::string failure_;
};

}  // namespace quorvel::testkit
