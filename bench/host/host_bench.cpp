// Round trips through the native-messaging host, beside the echo host driven the same way: a
// small message and a 512 KiB message (a "targets.sync" padded with blanks), each sent and its
// reply awaited many times (a few in a short run); the median of the trials is compared. Then the
// host's resident memory when idle after answering. Prints "measure<TAB>figure<TAB>goal" rows.
// Every reply is checked, outside the time measured: the host's must be the state of the synced
// targets that its empty home gives, the echo host's the message itself; any other ends the run
// with a failure, so that a figure always stands for correct answers.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "QuorvelShared/messages/mac_to_extension_message.hpp"
#include "support/bench_support.hpp"

namespace {

using quorvel::MacToExtensionMessage;

// Far above any correct reply here (the largest is the 512 KiB echo), so that a length field of
// garbage is refused before it is allocated.
constexpr std::uint32_t largestReply = 4 * 1024 * 1024;

class Child {
public:
    explicit Child(const char* path) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::execl(path, path, "chrome-extension://bench/", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~Child() {
        ::close(input_);
        ::close(output_);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

    // Sends one frame and reads one reply frame whole; gives its body, valid until the next trip.
    const std::string& roundTrip(const std::string& frame) {
        writeAll(frame.data(), frame.size());
        std::uint32_t length = 0;
        readAll(reinterpret_cast<char*>(&length), sizeof length);
        if (length > largestReply)
            throw std::runtime_error("the program announced a reply of " + std::to_string(length) +
                                     " bytes");
        buffer_.resize(length);
        readAll(buffer_.data(), length);
        return buffer_;
    }

private:
    void writeAll(const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t put = ::write(input_, data, size);
            if (put <= 0)
                throw std::runtime_error("write");
            data += put;
            size -= static_cast<std::size_t>(put);
        }
    }
    void readAll(char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t got = ::read(output_, data, size);
            if (got <= 0)
                throw std::runtime_error("the program ended");
            data += got;
            size -= static_cast<std::size_t>(got);
        }
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffer_;
};

std::string frameOf(const std::string& body) {
    const auto length = static_cast<std::uint32_t>(body.size());
    std::string frame(sizeof length, '\0');
    std::memcpy(frame.data(), &length, sizeof length);
    return frame + body;
}

// The beginning of a reply, for a report.
std::string excerpt(const std::string& reply) {
    constexpr std::size_t shown = 120;
    return reply.size() <= shown ? reply : reply.substr(0, shown) + "...";
}

// A program under measure, and what a correct reply to a message body is from it (throws
// std::runtime_error otherwise).
struct Program {
    const char* path;
    void (*check)(const std::string& body, const std::string& reply);
};

void checkEcho(const std::string& body, const std::string& reply) {
    if (reply != body)
        throw std::runtime_error("the echo host answered " + excerpt(reply) +
                                 " to a message it should have sent back");
}

// A "targets.sync" is answered with the state of the synced targets, which in a home without a
// synced list is the unmanaged state at version 0 with no targets.
void checkTargetsState(const std::string&, const std::string& reply) {
    MacToExtensionMessage answer;
    try {
        answer = quorvel::decodeMacToExtensionMessage(reply);
    } catch (const std::exception& error) {
        throw std::runtime_error(
            std::string("the host answered with no message for the extension (") + error.what() +
            "): " + excerpt(reply));
    }
    if (!(answer == MacToExtensionMessage{MacToExtensionMessage::TargetsState{}}))
        throw std::runtime_error("the host answered a targets.sync with " + excerpt(reply) +
                                 ", not the empty unmanaged targets.state");
}

// Median time of one round trip, in microseconds, over `trials` batches of `perTrial` trips.
double medianMicros(const Program& program, const std::string& body, int trials, int perTrial) {
    Child child(program.path);
    const std::string frame = frameOf(body);
    program.check(body, child.roundTrip(frame));  // start-up and first touch out of the figure
    std::vector<double> figures;
    for (int t = 0; t < trials; ++t) {
        std::chrono::duration<double, std::micro> spent{0};
        for (int i = 0; i < perTrial; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const std::string& reply = child.roundTrip(frame);
            spent += std::chrono::steady_clock::now() - start;
            program.check(body, reply);
        }
        figures.push_back(spent.count() / perTrial);
    }
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
}

int run(int argc, char** argv) {
    const quorvel::bench::RunLength length(argc, argv);
    const int trials = length.pick(15, 1);
    ::signal(SIGPIPE, SIG_IGN);
    const quorvel::bench::TemporaryHome home;
    const quorvel::bench::PrivateSession session;

    const std::string small = R"({"type":"targets.sync","profileId":"bench"})";
    std::string large = small;
    large.insert(1, std::string(512 * 1024 - small.size(), ' '));

    const Program nativeHost{QUORVEL_NATIVE_HOST, checkTargetsState};
    const Program echoHost{QUORVEL_ECHO_HOST, checkEcho};
    struct Case {
        const char* name;
        std::string body;
        int perTrial;
    };
    for (const Case& c : {Case{"small message", small, length.pick(200, 2)},
                          Case{"512 KiB message", large, length.pick(10, 1)}}) {
        const double echo = medianMicros(echoHost, c.body, trials, c.perTrial);
        const double host = medianMicros(nativeHost, c.body, trials, c.perTrial);
        std::printf("host round trip, %s (host %.1f us, echo host %.1f us)\t%.2fx\t<= 1.1x\n",
                    c.name, host, echo, host / echo);
    }

    {
        Child host(nativeHost.path);
        nativeHost.check(small, host.roundTrip(frameOf(small)));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::printf("host resident memory when idle\t%.1f MB\t< 15 MB\n",
                    quorvel::bench::residentMegabytes(host.pid()));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return quorvel::bench::runReportingFailure("bench-native-host", run, argc, argv);
}
