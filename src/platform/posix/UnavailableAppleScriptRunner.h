#pragma once

#include "platform/AppleScriptRunner.h"

namespace quillory::posix {

// Linux has no AppleScript: every script is made, and none compiles.
class UnavailableAppleScriptRunner final : public platform::AppleScriptRunner {
public:
    static constexpr std::string_view unavailableMessage = "AppleScript is not available on this system.";

    std::optional<platform::ScriptId> create(std::string_view) override { return ++lastId_; }
    std::expected<platform::CompiledScript, platform::ScriptError> compile(platform::ScriptId) override {
        return std::unexpected(platform::ScriptError{std::string(unavailableMessage), std::nullopt});
    }
    std::expected<void, platform::ScriptError> execute(platform::ScriptId script) override {
        return std::unexpected(compile(script).error());
    }

private:
    platform::ScriptId lastId_ = 0;
};

} // namespace quillory::posix
