#pragma once

#include "core/Clock.h"
#include "core/Json.h"
#include "core/LocaleSettings.h"
#include "model/EnumNames.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillory {

// Declaration order is the list of all cases; inference depends on it.
enum class DateFormatField {
    weekdayFull,
    weekdayFirstThree,
    weekdayShort,
    weekdayInitial,
    monthFull,
    monthFirstThree,
    monthInitial,
    monthNumber,
    monthNumberZeroPadded,
    day,
    dayZeroPadded,
    dayOrdinal,
    year,
    shortYear,
};

inline constexpr DateFormatField allDateFormatFields[] = {
    DateFormatField::weekdayFull,    DateFormatField::weekdayFirstThree,
    DateFormatField::weekdayShort,   DateFormatField::weekdayInitial,
    DateFormatField::monthFull,      DateFormatField::monthFirstThree,
    DateFormatField::monthInitial,   DateFormatField::monthNumber,
    DateFormatField::monthNumberZeroPadded, DateFormatField::day,
    DateFormatField::dayZeroPadded,  DateFormatField::dayOrdinal,
    DateFormatField::year,           DateFormatField::shortYear,
};

std::string_view rawValue(DateFormatField);
std::optional<DateFormatField> dateFormatFieldFromRawValue(std::string_view);

// The field's text for `date` in the locale, calendar and time zone of `locale`.
std::string textFor(DateFormatField, SystemTime date, const LocaleSettings& locale);

// All fields of the field's own group, itself included, in case order.
std::vector<DateFormatField> alternatives(DateFormatField);

struct DateFormatPart {
    struct DateField {
        DateFormatField field;
        bool operator==(const DateField&) const = default;
    };
    struct RawString {
        std::string text;
        bool operator==(const RawString&) const = default;
    };

    std::variant<DateField, RawString> value;

    static DateFormatPart dateField(DateFormatField field) { return {DateField{field}}; }
    static DateFormatPart rawString(std::string literal) { return {RawString{std::move(literal)}}; }

    std::string textFor(SystemTime date, const LocaleSettings& locale) const;

    boost::json::value toJson() const;
    static std::expected<DateFormatPart, json::JsonError> fromJson(const boost::json::value&);

    bool operator==(const DateFormatPart&) const = default;
};

struct DateFormat {
    std::vector<DateFormatPart> parts;

    // Every part rendered for the same instant, joined without separator.
    std::string textFor(SystemTime date, const LocaleSettings& locale) const;

    // Field parts by their names, literal parts as written; for titles and logs, not for parsing.
    std::string tokenString() const;

    // A format that writes `date` as `text`, or none when no field of the date occurs in it.
    static std::optional<DateFormat> infer(std::string_view text, SystemTime date,
                                           const LocaleSettings& locale);

    boost::json::value toJson() const;
    static std::expected<DateFormat, json::JsonError> fromJson(const boost::json::value&);

    bool operator==(const DateFormat&) const = default;
};

} // namespace quillory

namespace quillory::json {
template <> struct Codec<quillory::DateFormatField> : quillory::RawValueCodec<quillory::DateFormatField, &quillory::dateFormatFieldFromRawValue> {};
} // namespace quillory::json
