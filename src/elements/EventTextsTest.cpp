#include "elements/EventTexts.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillory {
namespace {

TEST(EventTexts, NamesAndNumbers) {
    EXPECT_EQ(eventTypeDescription(1), "leftMouseDown");
    EXPECT_EQ(eventTypeDescription(0xFFFFFFFE), "tapDisabledByTimeout");
    EXPECT_EQ(eventTypeDescription(9), "unknown (raw value: 9)");
    EXPECT_EQ(mouseButtonDescription(0), "left");
    EXPECT_EQ(mouseButtonDescription(4), "other (4)");
    EXPECT_EQ(mouseButtonClickName(2), "middle click");
    EXPECT_EQ(mouseButtonClickName(5), "click button 5");
    EXPECT_EQ(integerDescription({10.9, -3.7}), "(10, -3)");
    EXPECT_EQ(integerDescription({1e300, std::numeric_limits<double>::quiet_NaN()}), "(9223372036854775807, 0)");
    EXPECT_EQ(decimalDescription({512, -0.1}), "(512.0, -0.1)");
}

} // namespace
} // namespace quillory
