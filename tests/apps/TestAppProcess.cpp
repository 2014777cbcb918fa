#include "TestAppProcess.h"

#include <glib.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quillory::testing {

std::string TestAppProcess::path() { return QUILLORY_GTK_TEST_APP; }

TestAppProcess::TestAppProcess(std::vector<std::string> arguments) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> argv{path()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawn(&pid_, raw[0], &actions, nullptr, raw.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (pid_ <= 0) {
        close(fds[0]);
        return;
    }
    reader_ = std::thread([this, fd = fds[0]] { readLines(fd); });
}

TestAppProcess::~TestAppProcess() {
    if (pid_ > 0 && !exited()) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    if (reader_.joinable()) reader_.join();
}

bool TestAppProcess::exited() {
    if (pid_ <= 0 || reaped_) return true;
    reaped_ = waitpid(pid_, nullptr, WNOHANG) == pid_;
    return reaped_;
}

void TestAppProcess::readLines(int fd) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const auto n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            std::lock_guard lock(mutex_);
            lines_.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    close(fd);
}

std::vector<std::string> TestAppProcess::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::size_t TestAppProcess::lineCount() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
}

std::optional<std::string> TestAppProcess::lastLine(std::string_view prefix, std::size_t from) const {
    std::lock_guard lock(mutex_);
    for (auto i = lines_.size(); i > from; --i)
        if (std::string_view(lines_[i - 1]).starts_with(prefix)) return lines_[i - 1];
    return std::nullopt;
}

bool TestAppProcess::hasLine(std::string_view line, std::size_t from) const {
    std::lock_guard lock(mutex_);
    for (auto i = from; i < lines_.size(); ++i)
        if (lines_[i] == line) return true;
    return false;
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    return true;
}

void pumpFor(std::chrono::milliseconds duration) {
    pumpUntil([] { return false; }, duration);
}

} // namespace quillory::testing
