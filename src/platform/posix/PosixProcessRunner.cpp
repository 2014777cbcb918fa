#include "platform/posix/PosixProcessRunner.h"

#include "platform/posix/FileDescriptor.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quillory::posix {

using platform::ProcessResult;
using platform::SpawnError;

namespace {

using Steady = std::chrono::steady_clock;

class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

int statusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return statusOf(status);
}

// Milliseconds until the deadline for poll: -1 without one, never below 0 with one.
int remainingMs(const std::optional<Steady::time_point>& deadline) {
    if (!deadline) return -1;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Steady::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Waits for `fd` to become readable; false when the deadline passed first.
bool waitReadable(int fd, const std::optional<Steady::time_point>& deadline) {
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        int ready = ::poll(&entry, 1, remainingMs(deadline));
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return true;  // let the read report the problem
    }
}

} // namespace

std::expected<ProcessResult, SpawnError> PosixProcessRunner::run(std::vector<std::string> argv,
                                                                 std::optional<platform::Duration> timeLimit) {
    if (argv.empty() || argv.front().empty()) return std::unexpected(SpawnError::cannotStart);
    std::optional<Steady::time_point> deadline;
    if (timeLimit) deadline = Steady::now() + std::max(*timeLimit, platform::Duration::zero());

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(SpawnError::cannotStart);
    FileDescriptor readEnd(ends[0]), writeEnd(ends[1]);

    SpawnSetup setup;
    // dup2 clears close-on-exec on the copies; the originals close at exec.
    posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), STDERR_FILENO);
    // A parent that ignores SIGPIPE (any network program does) would otherwise pass that on.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (deadline) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&setup.attributes, 0);
    }
    posix_spawnattr_setflags(&setup.attributes, flags);

    std::vector<char*> words;
    words.reserve(argv.size() + 1);
    for (auto& word : argv) words.push_back(word.data());
    words.push_back(nullptr);

    pid_t pid = -1;
    int error = ::posix_spawnp(&pid, words[0], &setup.actions, &setup.attributes, words.data(), environ);
    if (error != 0) return std::unexpected(error == ENOENT || error == ENOTDIR ? SpawnError::notFound : SpawnError::cannotStart);
    writeEnd.reset();

    // Reaching EOF is not the same as the child having exited: it may close its output early.
    FileDescriptor exited(deadline ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1);

    auto killAndReap = [&]() -> std::unexpected<SpawnError> {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        reap(pid);
        return std::unexpected(SpawnError::timedOut);
    };

    ProcessResult result;
    std::uint8_t buffer[65536];
    for (;;) {
        if (!waitReadable(readEnd.get(), deadline)) return killAndReap();
        auto n = ::read(readEnd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            break;
        }
        if (n == 0) break;
        result.output.insert(result.output.end(), buffer, buffer + n);
    }
    readEnd.reset();

    if (exited.get() >= 0 && !waitReadable(exited.get(), deadline)) return killAndReap();
    result.exitStatus = reap(pid);
    return result;
}

} // namespace quillory::posix
