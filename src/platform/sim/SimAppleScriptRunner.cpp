#include "platform/sim/SimAppleScriptRunner.h"

namespace quillory::sim {

std::optional<platform::ScriptId> SimAppleScriptRunner::create(std::string_view source) {
    if (refused_.contains(std::string(source))) return std::nullopt;
    sources_.emplace_back(source);
    return sources_.size();
}

const ScriptOutcome* SimAppleScriptRunner::outcomeFor(platform::ScriptId script) const {
    if (script == 0 || script > sources_.size()) return nullptr;
    auto found = outcomes_.find(sources_[script - 1]);
    return found == outcomes_.end() ? nullptr : &found->second;
}

std::expected<platform::CompiledScript, platform::ScriptError> SimAppleScriptRunner::compile(platform::ScriptId script) {
    if (script == 0 || script > sources_.size()) return std::unexpected(platform::ScriptError{});
    if (auto* outcome = outcomeFor(script); outcome && outcome->compileError)
        return std::unexpected(*outcome->compileError);
    return platform::CompiledScript{};
}

std::expected<void, platform::ScriptError> SimAppleScriptRunner::execute(platform::ScriptId script) {
    if (auto compiled = compile(script); !compiled) return std::unexpected(compiled.error());
    executed_.push_back(sources_[script - 1]);
    if (auto* outcome = outcomeFor(script)) {
        if (outcome->onExecute) outcome->onExecute();
        if (outcome->runError) return std::unexpected(*outcome->runError);
    }
    return {};
}

} // namespace quillory::sim
