#pragma once

#include "core/Clock.h"
#include "core/LocaleSettings.h"
#include "platform/DateDetector.h"

namespace quillory {

// Our own date detector over ICU, following the locale's language. It recognises, wherever a word starts:
// - numeric dates with the day and month in the order of the locale's short date ("3/5/2024" in the US,
//   "05/03/2024" in Britain), d.M.yyyy, and the year first after four digits ("2024-03-05", "2024/03/05");
// - the locale's own date patterns ("5. März 2024", "2024年3月5日", "3月5日");
// - the locale's month names, full or abbreviated, any letter case: "March 5, 2024", "Mar 5th", "5 March 2024",
//   "March 2024" (the 1st), optionally headed by a weekday name ("Tuesday, March 5, 2024");
// - a full weekday name alone (that day of this week, today included) and the locale's words for the days
//   around today ("today", "tomorrow", "übermorgen", "明日").
// Words are found as the locale's word breaks find them, so dates written between ideographs count. A date
// without a year is in the current year. The date is noon of that day in the locale's time zone, so every
// day-level field renders as that day. Invalid days ("February 30") are no dates.
class IcuDateDetector final : public platform::DateDetector {
public:
    IcuDateDetector(const Clock& clock, const LocaleSettings& locale) : clock_(clock), locale_(locale) {}

    std::optional<platform::DateMatch> firstDate(std::u16string_view text) override;

private:
    const Clock& clock_;
    const LocaleSettings& locale_;
};

} // namespace quillory
