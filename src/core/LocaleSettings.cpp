#include "core/LocaleSettings.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace quillory {

namespace {

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

UDate toUDate(SystemTime date) {
    using namespace std::chrono;
    // Whole milliseconds first: dividing nanoseconds as a double can land just below a millisecond.
    return static_cast<UDate>(floor<milliseconds>(date.time_since_epoch()).count());
}

icu::Locale localeFor(const LocaleSettings::Values& values) {
    icu::Locale locale(values.localeId.c_str());
    UErrorCode status = U_ZERO_ERROR;
    if (!values.calendar.empty()) locale.setKeywordValue("calendar", values.calendar.c_str(), status);
    return locale;
}

icu::TimeZone* timeZoneFor(const LocaleSettings::Values& values) {
    return icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(values.timeZone));
}

// Patterns come from the program's own code; the bound only keeps a stray caller from growing the cache.
constexpr std::size_t mostCachedDateFormats = 32;

bool isKnownZone(const std::string& id) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
    icu::UnicodeString found;
    return zone && zone->getID(found) != icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID);
}

} // namespace

LocaleSettings::Values LocaleSettings::environmentValues() {
    const icu::Locale& locale = icu::Locale::getDefault();
    Values values{locale.getBaseName(), "gregorian", "UTC"};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(locale, status));
    if (U_SUCCESS(status) && calendar) values.calendar = calendar->getType();
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    if (zone && zone->getID(id) != icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID)) values.timeZone = utf8(id);
    return values;
}

LocaleSettings::LocaleSettings() : values_(environmentValues()) {}

LocaleSettings::LocaleSettings(Values values) : values_(std::move(values)) {}

LocaleSettings::~LocaleSettings() = default;

LocaleSettings::Values LocaleSettings::values() const {
    std::lock_guard lock(mutex_);
    return values_;
}

std::string LocaleSettings::localeId() const { return values().localeId; }
std::string LocaleSettings::calendar() const { return values().calendar; }
std::string LocaleSettings::timeZone() const { return values().timeZone; }

void LocaleSettings::setLocaleId(std::string localeId) {
    std::lock_guard lock(mutex_);
    values_.localeId = std::move(localeId);
    dateFormats_.clear();
}

void LocaleSettings::setCalendar(std::string calendar) {
    std::lock_guard lock(mutex_);
    values_.calendar = std::move(calendar);
    dateFormats_.clear();
}

bool LocaleSettings::setTimeZone(std::string timeZone) {
    if (!isKnownZone(timeZone)) return false;
    std::lock_guard lock(mutex_);
    values_.timeZone = std::move(timeZone);
    dateFormats_.clear();
    return true;
}

icu::Locale LocaleSettings::makeLocale() const { return localeFor(values()); }

std::unique_ptr<icu::TimeZone> LocaleSettings::makeTimeZone() const {
    return std::unique_ptr<icu::TimeZone>(timeZoneFor(values()));
}

std::unique_ptr<icu::Calendar> LocaleSettings::makeCalendar() const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(makeTimeZone().release(), makeLocale(), status));
    if (U_FAILURE(status)) return nullptr;
    return calendar;
}

std::string LocaleSettings::format(SystemTime date, std::string_view pattern) const {
    std::lock_guard lock(mutex_);
    auto found = dateFormats_.find(pattern);
    if (found == dateFormats_.end()) {
        UErrorCode status = U_ZERO_ERROR;
        auto unicodePattern =
            icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
        auto formatter = std::make_unique<icu::SimpleDateFormat>(unicodePattern, localeFor(values_), status);
        if (U_FAILURE(status)) return {};
        formatter->adoptTimeZone(timeZoneFor(values_));
        if (dateFormats_.size() >= mostCachedDateFormats) dateFormats_.clear();
        found = dateFormats_.emplace(std::string(pattern), std::move(formatter)).first;
    }
    icu::UnicodeString out;
    found->second->format(toUDate(date), out);
    return utf8(out);
}

int LocaleSettings::dayOfMonth(SystemTime date) const {
    auto calendar = makeCalendar();
    if (!calendar) return 0;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toUDate(date), status);
    int day = calendar->get(UCAL_DATE, status);
    return U_SUCCESS(status) ? day : 0;
}

std::optional<std::string> LocaleSettings::ordinal(std::int64_t number) const {
    std::lock_guard lock(mutex_);
    if (!ordinalFormat_ || ordinalFormatLocale_ != values_.localeId) {
        UErrorCode status = U_ZERO_ERROR;
        auto format = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_ORDINAL,
                                                                   icu::Locale(values_.localeId.c_str()), status);
        if (U_FAILURE(status)) return std::nullopt;
        ordinalFormat_ = std::move(format);
        ordinalFormatLocale_ = values_.localeId;
        smallOrdinals_.assign(256, std::nullopt);
    }
    const auto index = static_cast<std::size_t>(number);
    const bool small = number >= 0 && index < smallOrdinals_.size();
    if (small && smallOrdinals_[index]) return smallOrdinals_[index];
    icu::UnicodeString out;
    ordinalFormat_->format(static_cast<int64_t>(number), out);
    if (out.isEmpty()) return std::nullopt;
    auto words = utf8(out);
    if (small) smallOrdinals_[index] = words;
    return words;
}

} // namespace quillory
