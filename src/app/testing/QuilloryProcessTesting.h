#pragma once

// Test support: the Quillory executable run as a child process with its own home folder, as a user starts it.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace quillory::testing {

inline std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// One run of the program with its output in files.
class QuilloryProcess {
public:
    // Each run writes files of its own, so that a one-shot command beside a long-lived program leaves the
    // program's output alone.
    QuilloryProcess(const std::filesystem::path& home, std::vector<std::string> arguments) {
        const std::string run = std::to_string(nextRun());
        out_ = home / ("out-" + run + ".txt"), err_ = home / ("err-" + run + ".txt");
        pid_ = fork();
        if (pid_ != 0) return;
        setenv("QUILLORY_HOME", home.c_str(), 1);
        const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1), dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(QUILLORY_EXECUTABLE)};
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ~QuilloryProcess() {
        if (status_) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::string out() const { return fileText(out_); }
    std::string err() const { return fileText(err_); }
    // True once it exited, its status kept.
    bool exited() {
        if (status_) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
        status_ = status;
        return true;
    }
    pid_t pid() const { return pid_; }
    int exitCode() const { return status_ && WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -1; }

private:
    static int nextRun() {
        static int run = 0;
        return ++run;
    }
    std::filesystem::path out_, err_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

} // namespace quillory::testing
