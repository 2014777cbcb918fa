#include "platform/sim/SimProcessRunner.h"

#include <memory>

namespace quillory::sim {

using platform::ProcessResult;
using platform::SpawnError;

platform::Bytes outputBytes(std::string_view text) { return platform::Bytes(text.begin(), text.end()); }

namespace {

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

} // namespace

SimProcessRunner::SimProcessRunner() {
    programs_["which"] = [this](const std::vector<std::string>& argv, std::optional<platform::Duration>) {
        std::lock_guard lock(mutex_);
        ProcessResult result{.exitStatus = argv.size() > 1 ? 0 : 1};
        for (std::size_t i = 1; i < argv.size(); ++i) {
            if (programs_.contains(argv[i])) {
                auto line = "/usr/bin/" + argv[i] + "\n";
                result.output.insert(result.output.end(), line.begin(), line.end());
            } else
                result.exitStatus = 1;
        }
        return std::expected<ProcessResult, SpawnError>(result);
    };
}

void SimProcessRunner::setProgram(std::string name, Handler handler) {
    std::lock_guard lock(mutex_);
    programs_[std::move(name)] = std::move(handler);
}

void SimProcessRunner::setProgram(std::string name, ProcessResult result) {
    setProgram(std::move(name), [result](const auto&, auto) { return std::expected<ProcessResult, SpawnError>(result); });
}

void SimProcessRunner::removeProgram(const std::string& name) {
    std::lock_guard lock(mutex_);
    programs_.erase(name);
}

void SimProcessRunner::installShortcuts(ShortcutsLibrary library) {
    auto shared = std::make_shared<const ShortcutsLibrary>(std::move(library));
    setProgram("shortcuts", [shared](const std::vector<std::string>& argv, std::optional<platform::Duration>) {
        const auto& lib = *shared;
        auto answer = [](std::string text, int status = 0) {
            return std::expected<ProcessResult, SpawnError>(ProcessResult{outputBytes(text), status});
        };
        std::vector<std::string> args(argv.begin() + 1, argv.end());
        if (args == std::vector<std::string>{"list", "--folders"}) {
            std::vector<std::string> names;
            for (const auto& [folder, shortcuts] : lib.folders) names.push_back(folder);
            return answer(joinedLines(names));
        }
        if (args.size() == 3 && args[0] == "list" && args[1] == "--folder-name") {
            for (const auto& [folder, shortcuts] : lib.folders)
                if (folder == args[2]) return answer(joinedLines(shortcuts));
            return answer("Error: The folder \"" + args[2] + "\" couldn't be found.\n", 1);
        }
        if (args == std::vector<std::string>{"list"}) {
            std::vector<std::string> all;
            for (const auto& [folder, shortcuts] : lib.folders) all.insert(all.end(), shortcuts.begin(), shortcuts.end());
            all.insert(all.end(), lib.unfiled.begin(), lib.unfiled.end());
            return answer(joinedLines(all));
        }
        if (args.size() == 2 && args[0] == "run") {
            if (auto it = lib.runOutcomes.find(args[1]); it != lib.runOutcomes.end())
                return std::expected<ProcessResult, SpawnError>(it->second);
            return answer("");
        }
        return answer("Usage: shortcuts <subcommand>\n", 64);
    });
}

std::expected<ProcessResult, SpawnError> SimProcessRunner::run(std::vector<std::string> argv,
                                                               std::optional<platform::Duration> timeLimit) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        runs_.push_back(argv);
        if (argv.empty() || argv.front().empty()) return std::unexpected(SpawnError::cannotStart);
        auto it = programs_.find(argv.front());
        if (it == programs_.end()) return std::unexpected(SpawnError::notFound);
        handler = it->second;
    }
    // Outside the lock: a handler may look at the table, as `which` does.
    return handler(argv, timeLimit);
}

std::vector<std::vector<std::string>> SimProcessRunner::runs() const {
    std::lock_guard lock(mutex_);
    return runs_;
}

} // namespace quillory::sim
