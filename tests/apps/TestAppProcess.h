#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quillory::testing {

// One running copy of the GTK application under test, with the lines it wrote to standard output.
class TestAppProcess {
public:
    // The built application; `arguments` follow its path.
    explicit TestAppProcess(std::vector<std::string> arguments = {});
    ~TestAppProcess(); // ends the process and waits for it
    TestAppProcess(const TestAppProcess&) = delete;
    TestAppProcess& operator=(const TestAppProcess&) = delete;

    static std::string path();
    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }
    std::vector<std::string> lines() const;
    std::size_t lineCount() const;
    // The last line that starts with `prefix`, from line `from` on.
    std::optional<std::string> lastLine(std::string_view prefix, std::size_t from = 0) const;
    bool hasLine(std::string_view line, std::size_t from = 0) const;
    bool exited();

private:
    void readLines(int fd);
    pid_t pid_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    bool reaped_ = false;
};

// Runs the default GLib main context until `done` holds or the time is up; true when it holds.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Runs the default main context for a while, for "nothing arrives" checks.
void pumpFor(std::chrono::milliseconds duration);

} // namespace quillory::testing
