#pragma once

#include "platform/AppleScriptRunner.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillory::sim {

// How a scripted source behaves; by default a source compiles and runs without error.
struct ScriptOutcome {
    std::optional<platform::ScriptError> compileError;
    std::optional<platform::ScriptError> runError;
    // Runs when the script executes, before its result: what the script does to the desktop.
    std::function<void()> onExecute;
};

class SimAppleScriptRunner final : public platform::AppleScriptRunner {
public:
    std::optional<platform::ScriptId> create(std::string_view source) override;
    std::expected<platform::CompiledScript, platform::ScriptError> compile(platform::ScriptId script) override;
    std::expected<void, platform::ScriptError> execute(platform::ScriptId script) override;

    void script(std::string source, ScriptOutcome outcome) { outcomes_[std::move(source)] = std::move(outcome); }
    // No script can be made of that source.
    void refuseCreation(std::string source) { refused_.insert(std::move(source)); }
    // The sources executed, in order.
    const std::vector<std::string>& executed() const { return executed_; }

private:
    const ScriptOutcome* outcomeFor(platform::ScriptId script) const;
    std::map<std::string, ScriptOutcome> outcomes_;
    std::set<std::string> refused_;
    std::vector<std::string> sources_; // by id - 1
    std::vector<std::string> executed_;
};

} // namespace quillory::sim
