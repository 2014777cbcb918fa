#include "platform/ProcessRunner.h"

#include "core/Text.h"

namespace quillory::platform {

std::vector<std::string> outputLines(const Bytes& output) {
    auto decoded = text::repairUtf8(std::string_view(reinterpret_cast<const char*>(output.data()), output.size()));
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= decoded.size()) {
        auto end = decoded.find('\n', start);
        if (end == std::string::npos) end = decoded.size();
        if (end > start) lines.push_back(decoded.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::expected<std::vector<std::string>, SpawnError> outputLines(ProcessRunner& runner, std::vector<std::string> argv,
                                                                std::optional<Duration> timeLimit) {
    auto result = runner.run(std::move(argv), timeLimit);
    if (!result) return std::unexpected(result.error());
    return outputLines(result->output);
}

std::string_view name(SpawnError error) {
    switch (error) {
    case SpawnError::notFound: return "notFound";
    case SpawnError::cannotStart: return "cannotStart";
    case SpawnError::timedOut: return "timedOut";
    }
    return "unknown";
}

} // namespace quillory::platform
