#include "platform/sim/InMemoryUserDefaults.h"

#include <gtest/gtest.h>

namespace quillory::sim {
namespace {

using platform::PlistValue;

TEST(InMemoryUserDefaults, logsWritesButNotTheSeed) {
    InMemoryUserDefaults defaults({{"hasBeenLaunchedBefore-2", true}});
    EXPECT_EQ(platform::boolean(defaults, "hasBeenLaunchedBefore-2"), true);
    EXPECT_TRUE(defaults.writes().empty());

    defaults.set("nextTipIndex", 4);
    defaults.set("nextTipIndex", 5);
    defaults.remove("hasBeenLaunchedBefore-2");
    using Write = InMemoryUserDefaults::Write;
    EXPECT_EQ(defaults.writes(), (std::vector<Write>{{"nextTipIndex", PlistValue(4)},
                                                     {"nextTipIndex", PlistValue(5)},
                                                     {"hasBeenLaunchedBefore-2", std::nullopt}}));
    EXPECT_EQ(defaults.snapshot(), (platform::PlistDictionary{{"nextTipIndex", 5}}));
}

} // namespace
} // namespace quillory::sim
