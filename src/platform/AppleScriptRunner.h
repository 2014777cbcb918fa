#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quillory::platform {

using ScriptId = std::uint64_t;

// A range in the script's source, in UTF-16 units.
struct TextRange {
    std::size_t location = 0, length = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// What the script system reports about a failed compilation or run.
struct ScriptError {
    std::optional<std::string> briefMessage;
    std::optional<TextRange> range;
    friend bool operator==(const ScriptError&, const ScriptError&) = default;
};

struct CompiledScript {
    std::optional<std::string> richSourceHtml;
};

// AppleScript: create, compile, execute. Synchronous, main queue only.
class AppleScriptRunner {
public:
    virtual ~AppleScriptRunner() = default;
    // None when no script can be made of the source.
    virtual std::optional<ScriptId> create(std::string_view source) = 0;
    virtual std::expected<CompiledScript, ScriptError> compile(ScriptId script) = 0;
    // Compiles first when needed.
    virtual std::expected<void, ScriptError> execute(ScriptId script) = 0;
};

} // namespace quillory::platform
