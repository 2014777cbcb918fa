#include "model/DateFormat.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quillory {
namespace {

using namespace std::chrono;
using F = DateFormatField;

LocaleSettings pinned() { return LocaleSettings({"en_US", "gregorian", "America/New_York"}); }

// Noon UTC is the morning of the same day in New York.
SystemTime on(year_month_day day) { return sys_days{day} + 12h; }

DateFormatPart field(F f) { return DateFormatPart::dateField(f); }
DateFormatPart literal(std::string s) { return DateFormatPart::rawString(std::move(s)); }

TEST(DateFormatField, rendersEveryFieldInTheLocale) {
    auto locale = pinned();
    auto date = on(2024y / March / 5);
    const std::pair<F, const char*> cases[] = {
        {F::weekdayFull, "Tuesday"}, {F::weekdayFirstThree, "Tue"}, {F::weekdayShort, "Tu"},
        {F::weekdayInitial, "T"},    {F::monthFull, "March"},       {F::monthFirstThree, "Mar"},
        {F::monthInitial, "M"},      {F::monthNumber, "3"},         {F::monthNumberZeroPadded, "03"},
        {F::day, "5"},               {F::dayZeroPadded, "05"},      {F::dayOrdinal, "5th"},
        {F::year, "2024"},           {F::shortYear, "24"},
    };
    for (const auto& [f, expected] : cases) EXPECT_EQ(textFor(f, date, locale), expected) << rawValue(f);
}

TEST(DateFormatField, ordinalDaysOfAMonthInEnglish) {
    auto locale = pinned();
    const char* expected[] = {"1st",  "2nd",  "3rd",  "4th",  "5th",  "6th",  "7th",  "8th",  "9th",  "10th", "11th",
                              "12th", "13th", "14th", "15th", "16th", "17th", "18th", "19th", "20th", "21st", "22nd",
                              "23rd", "24th", "25th", "26th", "27th", "28th", "29th", "30th", "31st"};
    for (unsigned d = 1; d <= 31; ++d)
        EXPECT_EQ(textFor(F::dayOrdinal, on(2024y / January / day{d}), locale), expected[d - 1]);
}

TEST(DateFormatField, followsTheLocaleAndTimeZone) {
    LocaleSettings german({"de_DE", "gregorian", "Europe/Berlin"});
    EXPECT_EQ(textFor(F::monthFull, on(2024y / March / 5), german), "März");
    // 23:30 UTC on 5 March is already 6 March in Berlin.
    auto lateEvening = sys_days{2024y / March / 5} + 23h + 30min;
    EXPECT_EQ(textFor(F::day, lateEvening, german), "6");
    EXPECT_EQ(textFor(F::dayOrdinal, lateEvening, pinned()), "5th");
}

TEST(DateFormatField, alternativesAreTheFieldsOfItsGroup) {
    EXPECT_EQ(alternatives(F::dayZeroPadded), (std::vector<F>{F::day, F::dayZeroPadded, F::dayOrdinal}));
    EXPECT_EQ(alternatives(F::shortYear), (std::vector<F>{F::year, F::shortYear}));
    EXPECT_EQ(alternatives(F::monthInitial).size(), 5u);
    EXPECT_EQ(alternatives(F::weekdayFull).front(), F::weekdayFull);
}

TEST(DateFormat, rendersAndNamesItsParts) {
    auto locale = pinned();
    auto date = on(2024y / March / 5);
    DateFormat empty;
    EXPECT_EQ(empty.textFor(date, locale), "");
    EXPECT_EQ(empty.tokenString(), "");

    DateFormat format{{field(F::monthNumber), literal("-"), field(F::day), literal(" day")}};
    EXPECT_EQ(format.textFor(date, locale), "3-5 day");
    EXPECT_EQ(format.tokenString(), "monthNumber-day day");
    // A literal that spells a field name is indistinguishable in the token string only.
    EXPECT_EQ(DateFormat{{literal("day")}}.tokenString(), DateFormat{{field(F::day)}}.tokenString());
    EXPECT_NE(DateFormat{{literal("day")}}, DateFormat{{field(F::day)}});
}

TEST(DateFormat, infersTheFormatOfAWrittenDate) {
    auto locale = pinned();
    struct Case {
        const char* text;
        year_month_day date;
        std::optional<std::vector<DateFormatPart>> parts;
    };
    const Case cases[] = {
        {"Tuesday, March 5, 2024", 2024y / March / 5,
         std::vector{field(F::weekdayFull), literal(", "), field(F::monthFull), literal(" "), field(F::day),
                     literal(", "), field(F::year)}},
        // Month and day share the text "5"; the month comes first in case order.
        {"5/5", 2024y / May / 5, std::vector{field(F::monthNumber), literal("/"), field(F::monthNumber)}},
        // Letters and digits inside words are not fields.
        {"Tomorrow at 3pm", 2024y / March / 4, std::nullopt},
        // A month name in other letter case is not the month.
        {"march 5th", 2024y / March / 5, std::vector{literal("march "), field(F::dayOrdinal)}},
        {"05.03.24", 2024y / March / 5,
         std::vector{field(F::dayZeroPadded), literal("."), field(F::monthNumberZeroPadded), literal("."),
                     field(F::shortYear)}},
        {"nothing here", 2024y / March / 5, std::nullopt},
        {"", 2024y / March / 5, std::nullopt},
    };
    for (const auto& c : cases) {
        auto inferred = DateFormat::infer(c.text, on(c.date), locale);
        if (!c.parts) {
            EXPECT_FALSE(inferred) << c.text << " gave " << inferred->tokenString();
            continue;
        }
        ASSERT_TRUE(inferred) << c.text;
        EXPECT_EQ(inferred->parts, *c.parts) << c.text << " gave " << inferred->tokenString();
        EXPECT_EQ(inferred->textFor(on(c.date), locale), c.text);
    }
}

TEST(DateFormat, jsonFormAndRejectedParts) {
    DateFormat format{{field(F::monthFull), literal(" ")}};
    EXPECT_EQ(json::serialize(format.toJson()),
              R"({"parts":[{"type":"dateField","value":"monthFull"},{"type":"rawString","value":" "}]})");
    auto back = DateFormat::fromJson(format.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, format);

    auto read = [](const char* text) { return DateFormat::fromJson(*json::parse(text)); };
    ASSERT_TRUE(read(R"({"parts":[]})"));
    EXPECT_EQ(read(R"({"parts":[{"type":"dateField","value":"monthNumber"}]})")->parts,
              std::vector{field(F::monthNumber)});
    for (const char* bad : {R"({"parts":[{"type":"dateField","value":"fortnight"}]})",
                            R"({"parts":[{"type":"emoji","value":"x"}]})", R"({"parts":[{"type":"rawString"}]})",
                            R"({"parts":[{"value":"day"}]})", R"({"parts":[{"type":"rawString","value":3}]})", "{}"})
        EXPECT_FALSE(read(bad)) << bad;
    EXPECT_EQ(read(R"({"parts":[{"type":"x","value":"y"}]})").error().path, "parts[0].type");
}

} // namespace
} // namespace quillory
