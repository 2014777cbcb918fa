#include "platform/gtk/CanberraSounds.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillory::gtk {
namespace {

TEST(CanberraSounds, withoutASoundServerPlayReportsFalseAndReturns) {
    // No sound server to reach and, on the test machines, no sound device either.
    setenv("PULSE_SERVER", "unix:/nonexistent/quillory-test-pulse", 1);
    CanberraSounds sounds;
    EXPECT_FALSE(sounds.play("Bottle"));
    EXPECT_FALSE(sounds.play("Bottle"));  // and again, with the failed first attempt behind it
}

TEST(CanberraSounds, theProgramsSoundNamesAreTheThemesEventSounds) {
    EXPECT_EQ(CanberraSounds::eventId("Bottle"), "complete");
    EXPECT_EQ(CanberraSounds::eventId("NoSuchSound"), std::nullopt);
    CanberraSounds sounds;
    EXPECT_FALSE(sounds.play("NoSuchSound"));
}

} // namespace
} // namespace quillory::gtk
