#include "TestAppProcess.h"

#include <gtest/gtest.h>

namespace quillory::x11 {

TEST(TestAppDesktop, showsItsWindowUnderTheWindowManager) {
    testing::TestAppProcess app;
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(testing::pumpUntil([&] { return app.lastLine("geometry Click Me").has_value(); })) << app.lineCount();
    EXPECT_TRUE(app.hasLine("ready"));
}

} // namespace quillory::x11
