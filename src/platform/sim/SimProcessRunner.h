#pragma once

#include "platform/ProcessRunner.h"

#include <functional>
#include <map>
#include <mutex>

namespace quillory::sim {

// The user's shortcuts as the scripted `shortcuts` tool reports them.
struct ShortcutsLibrary {
    std::vector<std::pair<std::string, std::vector<std::string>>> folders;  // in listing order
    std::vector<std::string> unfiled;                                        // in no folder
    // What `shortcuts run <name>` gives; a name not here prints nothing and exits 0.
    std::map<std::string, platform::ProcessResult> runOutcomes;
};

// Programs are handlers looked up by argv[0]; a program missing from the table is not found.
// `which` ships in the table and finds the other programs. Every argv is recorded.
class SimProcessRunner final : public platform::ProcessRunner {
public:
    using Handler = std::function<std::expected<platform::ProcessResult, platform::SpawnError>(
        const std::vector<std::string>& argv, std::optional<platform::Duration> timeLimit)>;

    SimProcessRunner();

    void setProgram(std::string name, Handler handler);
    void setProgram(std::string name, platform::ProcessResult result);  // always answers the same
    void removeProgram(const std::string& name);
    void installShortcuts(ShortcutsLibrary library);

    std::expected<platform::ProcessResult, platform::SpawnError> run(
        std::vector<std::string> argv, std::optional<platform::Duration> timeLimit = std::nullopt) override;

    std::vector<std::vector<std::string>> runs() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, Handler> programs_;
    std::vector<std::vector<std::string>> runs_;
};

// Text as process output.
platform::Bytes outputBytes(std::string_view text);

} // namespace quillory::sim
