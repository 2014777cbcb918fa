#include "core/ManualRunLoop.h"
#include "model/Macro.h"
#include "model/MacroSaver.h"
#include "model/UndoManager.h"
#include "recording/EventReducer.h"
#include "recording/testing/RecordedSessionTesting.h"
#include "model/testing/MacroSaverTesting.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillory {
namespace {

using namespace reductiontest;

using quillory::testing::CountingSaver;

// Two-space indentation, keys in the order the writers gave them.
void pretty(const boost::json::value& v, std::string& out, int depth) {
    const std::string pad(2 * (depth + 1), ' '), closing(2 * depth, ' ');
    if (v.is_object() && !v.as_object().empty()) {
        out += "{\n";
        bool first = true;
        for (const auto& [key, value] : v.as_object()) {
            out += (first ? "" : ",\n") + pad + boost::json::serialize(boost::json::value(key)) + ": ";
            pretty(value, out, depth + 1);
            first = false;
        }
        out += "\n" + closing + "}";
    } else if (v.is_array() && !v.as_array().empty()) {
        out += "[\n";
        bool first = true;
        for (const auto& value : v.as_array()) {
            out += (first ? "" : ",\n") + pad;
            pretty(value, out, depth + 1);
            first = false;
        }
        out += "\n" + closing + "]";
    } else {
        out += boost::json::serialize(v);
    }
}

TEST(RecordedSession, reducesToTheExpectedMacroByteForByte) {
    StageServices stages;
    const auto fixture = readRecordedSession(QUILLORY_FIXTURES_DIR);
    const auto events = recordedSessionEvents(fixture, origin);
    ASSERT_EQ(events.size(), fixture.at("events").as_array().size());

    auto actions = EventReducer::reduce(stages.services, {TrainingRep{events}}, "Recorded session", false);
    ManualRunLoop loop;
    CountingSaver saver;
    UndoManager undo{loop};
    auto macro = Macro::make({loop, saver, undo}, "Recorded session", std::move(actions), 1);
    std::string text;
    pretty(macro->toJson(), text, 0);
    text = withNumberedIdentifiers(text) + "\n";

    const std::string path = std::string(QUILLORY_FIXTURES_DIR) + "/recorded-session/expected-macro.json";
    if (std::getenv("QUILLORY_WRITE_GOLDEN")) std::ofstream(path) << text;
    std::ifstream in(path);
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text, expected.str());
    // Reducing the same records again changes nothing.
    auto again = EventReducer::reduce(stages.services, {TrainingRep{events}}, "Recorded session", false);
    EXPECT_EQ(again.size(), macro->actions.get().size());
}

} // namespace
} // namespace quillory
