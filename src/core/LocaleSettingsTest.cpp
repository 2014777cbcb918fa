#include "core/LocaleSettings.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <thread>
#include <vector>

using namespace quillory;
using namespace std::chrono;

namespace {
// Tuesday 5 March 2024, 03:30 UTC: still the 4th in New York.
const SystemTime earlyMarchFifthUtc = sys_days{year{2024} / March / 5} + hours(3) + minutes(30);

LocaleSettings pinned() { return LocaleSettings({"en_US", "gregorian", "America/New_York"}); }
} // namespace

TEST(LocaleSettings, formatsInTheLocaleAndTimeZone) {
    auto settings = pinned();
    EXPECT_EQ(settings.format(earlyMarchFifthUtc, "EEEE, MMMM d, yyyy HH:mm"), "Monday, March 4, 2024 22:30");
    EXPECT_EQ(settings.dayOfMonth(earlyMarchFifthUtc), 4);

    ASSERT_TRUE(settings.setTimeZone("UTC"));
    EXPECT_EQ(settings.format(earlyMarchFifthUtc, "EEE d MMM yy"), "Tue 5 Mar 24");
    EXPECT_EQ(settings.dayOfMonth(earlyMarchFifthUtc), 5);

    settings.setLocaleId("de_DE");
    EXPECT_EQ(settings.format(earlyMarchFifthUtc, "EEEE d. MMMM"), "Dienstag 5. M\u00E4rz");
}

// Formatters are kept per pattern, so each change must reach the next use of a pattern already used.
TEST(LocaleSettings, everyChangeReachesAPatternUsedBefore) {
    auto settings = pinned();
    constexpr std::string_view pattern = "EEEE d MMMM yyyy HH:mm";
    EXPECT_EQ(settings.format(earlyMarchFifthUtc, pattern), "Monday 4 March 2024 22:30");
    ASSERT_TRUE(settings.setTimeZone("UTC"));
    EXPECT_EQ(settings.format(earlyMarchFifthUtc, pattern), "Tuesday 5 March 2024 03:30");
    settings.setLocaleId("de_DE");
    EXPECT_EQ(settings.format(earlyMarchFifthUtc, pattern), "Dienstag 5 M\u00E4rz 2024 03:30");
    settings.setCalendar("buddhist");
    EXPECT_EQ(settings.format(earlyMarchFifthUtc, pattern), "Dienstag 5 M\u00E4rz 2567 03:30");
}

TEST(LocaleSettings, formatsFromSeveralThreadsAtOnce) {
    LocaleSettings settings({"en_US", "gregorian", "UTC"});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int ms = 0; ms < 200; ++ms) {
                auto date = earlyMarchFifthUtc + seconds(t) + milliseconds(ms);
                EXPECT_EQ(settings.format(date, "mm:ss.SSS"), fmt::format("30:0{}.{:03}", t, ms));
            }
        });
    for (auto& thread : threads) thread.join();
}

TEST(LocaleSettings, calendarComesWithTheLocale) {
    LocaleSettings settings({"en_US", "buddhist", "UTC"});
    EXPECT_EQ(settings.format(earlyMarchFifthUtc, "yyyy"), "2567");
    settings.setCalendar("gregorian");
    EXPECT_EQ(settings.format(earlyMarchFifthUtc, "yyyy"), "2024");
}

TEST(LocaleSettings, ordinalsFollowTheLocale) {
    auto settings = pinned();
    const std::pair<int, const char*> english[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},
                                                   {11, "11th"}, {12, "12th"}, {13, "13th"}, {21, "21st"},
                                                   {22, "22nd"}, {23, "23rd"}, {31, "31st"}};
    for (auto [n, text] : english) EXPECT_EQ(settings.ordinal(n), text);
    settings.setLocaleId("fr_FR");
    EXPECT_EQ(settings.ordinal(1), "1er");
}

TEST(LocaleSettings, unknownTimeZoneIsRefused) {
    auto settings = pinned();
    EXPECT_FALSE(settings.setTimeZone("Mars/Olympus_Mons"));
    EXPECT_EQ(settings.timeZone(), "America/New_York");
}

TEST(LocaleSettings, readsAreSafeWhileAnotherThreadWrites) {
    auto settings = pinned();
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) settings.setLocaleId(i % 2 ? "en_US" : "en_GB");
    });
    for (int i = 0; i < 200; ++i) {
        auto id = settings.localeId();
        EXPECT_TRUE(id == "en_US" || id == "en_GB");
    }
    writer.join();
}

TEST(LocaleSettings, millisecondsAreNotRoundedDown) {
    LocaleSettings settings({"en_US", "gregorian", "UTC"});
    for (int ms : {1, 250, 999}) {
        auto date = earlyMarchFifthUtc + seconds(9) + milliseconds(ms);
        EXPECT_EQ(settings.format(date, "ss.SSS"), fmt::format("09.{:03}", ms));
    }
}
