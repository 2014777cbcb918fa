#include "model/IcuDateDetector.h"

#include "core/ManualRunLoop.h"
#include "core/Text.h"
#include "model/DateFormat.h"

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

// In each language: a numeric date, one with a month name and a word for a nearby day, found on Sunday
// 10 March 2024 and the format inferred from it, shown by the text it types that day.
TEST(IcuDateDetectorLocales, findTheDateAndItsFormatInEachLanguage) {
    struct Case {
        const char* locale;
        const char* zone;
        const char* input;
        const char* matched;
        const char* day;
        const char* format;  // the inferred format's token string; "" when none is inferred
        const char* typedToday;
    };
    const Case cases[] = {
        {"en_US", "America/New_York", "Due 3/5/2024.", "3/5/2024", "2024-03-05", "monthNumber/day/year", "3/10/2024"},
        {"en_US", "America/New_York", "Tuesday, March 5, 2024", "Tuesday, March 5, 2024", "2024-03-05",
         "weekdayFull, monthFull day, year", "Sunday, March 10, 2024"},
        {"en_US", "America/New_York", "see you tomorrow", "tomorrow", "2024-03-11", "", ""},
        {"en_GB", "Europe/London", "Due 05/03/2024.", "05/03/2024", "2024-03-05",
         "dayZeroPadded/monthNumberZeroPadded/year", "10/03/2024"},
        {"en_GB", "Europe/London", "by 25/12/2024", "25/12/2024", "2024-12-25", "day/monthNumber/year", "10/3/2024"},
        {"en_GB", "Europe/London", "on 5 March 2024", "5 March 2024", "2024-03-05", "day monthFull year",
         "10 March 2024"},
        {"en_GB", "Europe/London", "Yesterday", "Yesterday", "2024-03-09", "", ""},
        {"de_DE", "Europe/Berlin", "am 05.03.2024 fällig", "05.03.2024", "2024-03-05",
         "dayZeroPadded.monthNumberZeroPadded.year", "10.03.2024"},
        {"de_DE", "Europe/Berlin", "Termin am 5. März 2024", "5. März 2024", "2024-03-05", "dayOrdinal monthFull year",
         "10. März 2024"},
        {"de_DE", "Europe/Berlin", "bis übermorgen", "übermorgen", "2024-03-12", "", ""},
        {"fr_FR", "Europe/Paris", "le 05/03/2024", "05/03/2024", "2024-03-05",
         "dayZeroPadded/monthNumberZeroPadded/year", "10/03/2024"},
        {"fr_FR", "Europe/Paris", "mardi 5 mars 2024", "mardi 5 mars 2024", "2024-03-05",
         "weekdayFull day monthFull year", "dimanche 10 mars 2024"},
        {"fr_FR", "Europe/Paris", "c'est aujourd'hui", "aujourd'hui", "2024-03-10", "", ""},
        {"ja_JP", "Asia/Tokyo", "締切は2024/03/05です", "2024/03/05", "2024-03-05",
         "year/monthNumberZeroPadded/dayZeroPadded", "2024/03/10"},
        {"ja_JP", "Asia/Tokyo", "会議は2024年3月5日です", "2024年3月5日", "2024-03-05", "year年monthFullday日",
         "2024年3月10日"},
        {"ja_JP", "Asia/Tokyo", "明日の予定", "明日", "2024-03-11", "", ""},
    };
    // 10:00 UTC is 10 March in every one of these zones.
    ManualRunLoop clock{sys_days{year{2024} / 3 / 10} + hours(10)};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + ": " + c.input);
        LocaleSettings locale{{c.locale, "gregorian", c.zone}};
        IcuDateDetector detector{clock, locale};
        auto utf16 = text::toUtf16(c.input);
        auto match = detector.firstDate(utf16);
        ASSERT_TRUE(match);
        const auto matched = text::toUtf8(std::u16string_view(utf16).substr(match->utf16Location, match->utf16Length));
        EXPECT_EQ(matched, c.matched);
        EXPECT_EQ(locale.format(match->date, "yyyy-MM-dd"), c.day);
        auto format = DateFormat::infer(matched, match->date, locale);
        EXPECT_EQ(format ? format->tokenString() : "", c.format);
        if (format) {
            EXPECT_EQ(format->textFor(clock.wallNow(), locale), c.typedToday);
        }
    }
}

} // namespace
} // namespace quillory
