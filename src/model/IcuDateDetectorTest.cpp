#include "model/IcuDateDetector.h"

#include "core/ManualRunLoop.h"
#include "core/Text.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using namespace std::chrono;

// Tuesday 5 March 2024, 10:00 in New York.
const SystemTime now = sys_days{year{2024} / 3 / 5} + hours(15);

class IcuDateDetectorTest : public ::testing::Test {
protected:
    struct Found {
        std::string text;
        std::string day;
    };
    std::optional<Found> detect(std::string_view input) {
        auto utf16 = text::toUtf16(input);
        auto match = detector.firstDate(utf16);
        if (!match) return std::nullopt;
        return Found{text::toUtf8(std::u16string_view(utf16).substr(match->utf16Location, match->utf16Length)),
                     locale.format(match->date, "yyyy-MM-dd HH:mm")};
    }

    ManualRunLoop clock{now};
    LocaleSettings locale{{"en_US", "gregorian", "America/New_York"}};
    IcuDateDetector detector{clock, locale};
};

TEST_F(IcuDateDetectorTest, findsTheFirstEnglishDateInText) {
    struct Case {
        const char* input;
        const char* matched;
        const char* day;
    };
    const Case cases[] = {
        {"Meeting on March 5, 2024 at noon", "March 5, 2024", "2024-03-05"},
        {"Tuesday, March 5, 2024", "Tuesday, March 5, 2024", "2024-03-05"},
        {"Wed, Mar. 6", "Wed, Mar. 6", "2024-03-06"},
        {"due March 14th.", "March 14th", "2024-03-14"},
        {"the 1st of April, 2025!", "1st of April, 2025", "2025-04-01"},
        {"born 29 February 2024", "29 February 2024", "2024-02-29"},
        {"march 5 2024", "march 5 2024", "2024-03-05"},
        {"DECEMBER 2024 report", "DECEMBER 2024", "2024-12-01"},
        {"Sent 3/14/2024.", "3/14/2024", "2024-03-14"},
        {"1/2/99", "1/2/99", "1999-01-02"},
        {"1/2/30", "1/2/30", "2030-01-02"},
        {"am 14.3.2024 fällig", "14.3.2024", "2024-03-14"},
        {"ISO 2024-03-14 report", "2024-03-14", "2024-03-14"},
        {"see you Tomorrow", "Tomorrow", "2024-03-06"},
        {"yesterday", "yesterday", "2024-03-04"},
        {"today.", "today", "2024-03-05"},
        {"on Friday", "Friday", "2024-03-08"},
        {"Tuesday", "Tuesday", "2024-03-05"},
        {"Monday", "Monday", "2024-03-11"},
        {"from 3/1/2024 to 3/8/2024", "3/1/2024", "2024-03-01"},
        {"tomorrow or May 7", "tomorrow", "2024-03-06"},
    };
    for (const auto& c : cases) {
        auto found = detect(c.input);
        ASSERT_TRUE(found) << c.input;
        EXPECT_EQ(found->text, c.matched) << c.input;
        EXPECT_EQ(found->day, std::string(c.day) + " 12:00") << c.input;
    }
}

TEST_F(IcuDateDetectorTest, leavesTextWithoutAValidDateAlone) {
    for (const char* input : {"", "Version 2.10.3", "I may go", "Marching band", "Sundays", "13/45/2024",
                              "February 30, 2024", "February 29, 2023", "Call 555-1234", "3.5 kg", "1/2 cup",
                              "sun and sat", "x3/14/2024", "a2024-03-14"})
        EXPECT_FALSE(detect(input)) << input;
}

TEST_F(IcuDateDetectorTest, reportsTheRangeInUtf16Units) {
    auto utf16 = text::toUtf16("🎉 party on March 5, 2024");
    auto match = detector.firstDate(utf16);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->utf16Location, 12u);  // the emoji takes two units
    EXPECT_EQ(match->utf16Length, 13u);
}

TEST_F(IcuDateDetectorTest, readsTheLocalesMonthNames) {
    locale.setLocaleId("de_DE");
    auto found = detect("Termin am 5. März 2024");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->text, "5. März 2024");
    EXPECT_EQ(found->day, "2024-03-05 12:00");
}

} // namespace
} // namespace quillory
