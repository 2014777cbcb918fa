#pragma once

// The locale, calendar and time zone that dates are written in. The program
// holds one instance and hands it to whatever formats dates; tests pin them.

#include "core/Clock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Calendar;
class Locale;
class RuleBasedNumberFormat;
class SimpleDateFormat;
class TimeZone;
U_NAMESPACE_END

namespace quillory {

class LocaleSettings {
public:
    struct Values {
        std::string localeId; // ICU form, "en_US"
        std::string calendar; // ICU calendar type, "gregorian"
        std::string timeZone; // Olson id, "Europe/Berlin"
        friend bool operator==(const Values&, const Values&) = default;
    };

    // The process's locale (from the environment), its default calendar and the host's time zone.
    static Values environmentValues();

    LocaleSettings();
    explicit LocaleSettings(Values values);
    ~LocaleSettings();

    Values values() const;
    std::string localeId() const;
    std::string calendar() const;
    std::string timeZone() const;

    void setLocaleId(std::string localeId);
    void setCalendar(std::string calendar);
    // False, and nothing changes, when ICU does not know the zone.
    bool setTimeZone(std::string timeZone);

    // Fresh ICU objects for the current values; the locale carries the calendar.
    icu::Locale makeLocale() const;
    std::unique_ptr<icu::TimeZone> makeTimeZone() const;
    std::unique_ptr<icu::Calendar> makeCalendar() const;

    // The date written with an ICU date pattern ("EEEE", "MMM d, yyyy"). Callable from any thread.
    std::string format(SystemTime date, std::string_view pattern) const;
    // The day of the month as the pattern "d" counts it.
    int dayOfMonth(SystemTime date) const;
    // The number in the locale's ordinal words ("1st", "2nd"); none when ICU has no rule.
    std::optional<std::string> ordinal(std::int64_t number) const;

private:
    mutable std::mutex mutex_;
    Values values_;
    // Building ICU's ordinal rules costs far more than using them, and a listing asks for thousands.
    mutable std::unique_ptr<icu::RuleBasedNumberFormat> ordinalFormat_;
    mutable std::string ordinalFormatLocale_;
    // Even using them costs microseconds, and a listing's steps ask for the same few numbers again and again: the
    // words of 0 to 255 are kept once made, with the rules they came from.
    mutable std::vector<std::optional<std::string>> smallOrdinals_;
    // The same holds for date formatters, and every log line and logged event writes its time with one of a few
    // patterns: one formatter per pattern, until the values change.
    mutable std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>, std::less<>> dateFormats_;
};

} // namespace quillory
