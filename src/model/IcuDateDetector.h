#pragma once

#include "core/Clock.h"
#include "core/LocaleSettings.h"
#include "platform/DateDetector.h"

namespace quillory {

// Our own date detector over ICU. It recognises, wherever a word starts:
// - numeric dates: M/d/yyyy, M/d/yy, d.M.yyyy, yyyy-MM-dd;
// - the locale's month names, full or abbreviated, any letter case: "March 5, 2024", "Mar 5th", "5 March 2024",
//   "March 2024" (the 1st), optionally headed by a weekday name ("Tuesday, March 5, 2024");
// - a full weekday name alone (that day of this week, today included) and "today", "tomorrow", "yesterday".
// A date without a year is in the current year. The date is noon of that day in the locale's time zone, so every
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
