#include "platform/ProcessRunner.h"

#include <gtest/gtest.h>

namespace quillory::platform {
namespace {

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(OutputLines, dropsEmptyPiecesAndKeepsEverythingElse) {
    EXPECT_EQ(outputLines(bytes("a\n\n b \r\nc")), (std::vector<std::string>{"a", " b \r", "c"}));
    EXPECT_EQ(outputLines(bytes("\n\n")), std::vector<std::string>{});
    EXPECT_EQ(outputLines(Bytes{}), std::vector<std::string>{});
}

TEST(OutputLines, repairsInvalidUtf8) {
    EXPECT_EQ(outputLines(Bytes{'o', 'k', 0xFF, '\n', 0xC3, 0xA9}),
              (std::vector<std::string>{"ok\xEF\xBF\xBD", "\xC3\xA9"}));
}

class FixedRunner final : public ProcessRunner {
public:
    std::expected<ProcessResult, SpawnError> run(std::vector<std::string> argv, std::optional<Duration>) override {
        if (argv.front() == "missing") return std::unexpected(SpawnError::notFound);
        return ProcessResult{bytes("x\ny\n"), 3};
    }
};

TEST(OutputLines, passesSpawnErrorsOnAndIgnoresTheExitStatus) {
    FixedRunner runner;
    EXPECT_EQ(outputLines(runner, {"tool"}), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(outputLines(runner, {"missing"}).error(), SpawnError::notFound);
}

} // namespace
} // namespace quillory::platform
