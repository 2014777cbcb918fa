#include "actions/InsertDateAction.h"

#include "core/ManualRunLoop.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quillory {
namespace {

using namespace std::chrono;
using F = DateFormatField;

DateFormat monthDayYear() {
    return DateFormat{{DateFormatPart::dateField(F::monthNumber), DateFormatPart::rawString("-"),
                       DateFormatPart::dateField(F::day), DateFormatPart::rawString("-"),
                       DateFormatPart::dateField(F::year)}};
}

TEST(InsertDateAction, titleAndDescriptionUseTheTokenString) {
    InsertDateAction step(monthDayYear(), 20, std::nullopt, std::nullopt);
    EXPECT_EQ(step.title(), "Type date formatted as monthNumber-day-year");
    EXPECT_EQ(step.description(), "<InsertDateAction dateFormat='monthNumber-day-year' waitTime=20>");

    InsertDateAction empty(DateFormat{}, 0, std::nullopt, std::nullopt);
    EXPECT_EQ(empty.title(), "Type date formatted as ");
    EXPECT_EQ(empty.description(), "<InsertDateAction dateFormat='' waitTime=0>");
}

TEST(InsertDateAction, typesTheCurrentDateInTheUsersLocale) {
    ManualRunLoop loop;
    LocaleSettings locale({"en_US", "gregorian", "America/New_York"});
    loop.setWallTime(sys_days{2024y / March / 5} + 15h);
    InsertDateAction step(monthDayYear(), 0, std::nullopt, std::nullopt);
    EXPECT_EQ(step.formattedCurrentDate(loop, locale), "3-5-2024");
    EXPECT_EQ(InsertDateAction(DateFormat{}, 0, std::nullopt, std::nullopt).formattedCurrentDate(loop, locale), "");
    // A literal that spells a field name is typed as written.
    InsertDateAction literal(DateFormat{{DateFormatPart::rawString("day")}}, 0, std::nullopt, std::nullopt);
    EXPECT_EQ(literal.formattedCurrentDate(loop, locale), "day");
    EXPECT_EQ(literal.title(), "Type date formatted as day");
}

// Reading the clock per part would type "31 March" for a rendering that starts on 31 March and ends on 1 April.
TEST(InsertDateAction, everyPartShowsTheSameInstant) {
    class TickingClock final : public Clock {
    public:
        SystemTime wallNow() const override { return sys_days{2024y / March / 31} + 23h + 59min + 59s + calls++ * 1s; }
        MonotonicTime monotonicNow() const override { return {}; }
        mutable int calls = 0;
    } clock;
    LocaleSettings utc({"en_US", "gregorian", "UTC"});
    InsertDateAction step(DateFormat{{DateFormatPart::dateField(F::day), DateFormatPart::rawString(" "),
                                      DateFormatPart::dateField(F::monthFull)}},
                          0, std::nullopt, std::nullopt);
    EXPECT_EQ(step.formattedCurrentDate(clock, utc), "31 March");
    EXPECT_EQ(clock.calls, 1);
}

TEST(InsertDateAction, jsonFormRejectsMissingKeysAndBadFormats) {
    const AccessibilityApp notes{"Notes", "com.apple.Notes"};
    InsertDateAction step(monthDayYear(), 20, notes, notes);
    step.setShouldAutomaticallyLaunchApp(true);
    auto object = step.toJson();
    auto back = InsertDateAction::fromJson(object);
    ASSERT_TRUE(back);
    EXPECT_EQ(json::serialize((*back)->toJson()), json::serialize(object));
    EXPECT_EQ((*back)->dateFormat(), monthDayYear());

    auto wrongApp = object;
    wrongApp["app"] = json::Array{1, 2};
    ASSERT_TRUE(InsertDateAction::fromJson(wrongApp));
    EXPECT_FALSE((*InsertDateAction::fromJson(wrongApp))->app());

    for (auto key : {"id", "dateFormat", "waitTime", "shouldAutomaticallyLaunchApp"}) {
        auto missing = object;
        missing.erase(key);
        EXPECT_FALSE(InsertDateAction::fromJson(missing)) << key;
    }
    auto badField = object;
    badField["dateFormat"] = *json::parse(R"({"parts":[{"type":"dateField","value":"hour"}]})");
    EXPECT_EQ(InsertDateAction::fromJson(badField).error().path, "dateFormat.parts[0].value");
}

} // namespace
} // namespace quillory
