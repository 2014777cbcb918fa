#include "model/DateFormat.h"

#include "core/Text.h"
#include "core/WordBoundaries.h"

#include <unicode/locid.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace quillory {
namespace {

constexpr std::array<std::string_view, 14> fieldNames{
    "weekdayFull", "weekdayFirstThree", "weekdayShort", "weekdayInitial", "monthFull",
    "monthFirstThree", "monthInitial", "monthNumber", "monthNumberZeroPadded", "day",
    "dayZeroPadded", "dayOrdinal", "year", "shortYear",
};

// Indexed by field; dayOrdinal has no pattern of its own.
constexpr std::array<std::string_view, 14> fieldPatterns{
    "EEEE", "E", "EEEEEE", "EEEEE", "MMMM", "MMM", "MMMMM", "M", "MM", "d", "dd", "", "yyyy", "yy",
};

enum class Group { weekday, month, day, year };

Group groupOf(DateFormatField field) {
    using F = DateFormatField;
    switch (field) {
    case F::weekdayFull:
    case F::weekdayFirstThree:
    case F::weekdayShort:
    case F::weekdayInitial: return Group::weekday;
    case F::monthFull:
    case F::monthFirstThree:
    case F::monthInitial:
    case F::monthNumber:
    case F::monthNumberZeroPadded: return Group::month;
    case F::day:
    case F::dayZeroPadded:
    case F::dayOrdinal: return Group::day;
    case F::year:
    case F::shortYear: return Group::year;
    }
    return Group::year;
}

// A stretch of the inferred text: a field, or a literal range of it still open to splitting.
struct Segment {
    std::size_t begin;
    std::size_t end;
    std::optional<DateFormatField> field;
};

} // namespace

std::string_view rawValue(DateFormatField field) { return enumName(fieldNames, field); }

std::optional<DateFormatField> dateFormatFieldFromRawValue(std::string_view raw) {
    return enumFromName<DateFormatField>(fieldNames, raw);
}

std::string textFor(DateFormatField field, SystemTime date, const LocaleSettings& locale) {
    if (field == DateFormatField::dayOrdinal) {
        int day = locale.dayOfMonth(date);
        if (auto ordinal = locale.ordinal(day); ordinal && !ordinal->empty()) return *ordinal;
        return std::to_string(day);
    }
    return locale.format(date, fieldPatterns[static_cast<std::size_t>(field)]);
}

std::vector<DateFormatField> alternatives(DateFormatField field) {
    std::vector<DateFormatField> out;
    for (auto candidate : allDateFormatFields)
        if (groupOf(candidate) == groupOf(field)) out.push_back(candidate);
    return out;
}

// --- DateFormatPart --------------------------------------------------------------------------------

std::string DateFormatPart::textFor(SystemTime date, const LocaleSettings& locale) const {
    if (const auto* literal = std::get_if<RawString>(&value)) return literal->text;
    return quillory::textFor(std::get<DateField>(value).field, date, locale);
}

boost::json::value DateFormatPart::toJson() const {
    json::ObjectWriter w;
    if (const auto* literal = std::get_if<RawString>(&value))
        w.add("type", "rawString").add("value", literal->text);
    else
        w.add("type", "dateField").add("value", std::get<DateField>(value).field);
    return w.value();
}

std::expected<DateFormatPart, json::JsonError> DateFormatPart::fromJson(const boost::json::value& v) {
    json::ObjectReader r(v);
    auto type = r.required<std::string>("type");
    if (!r.ok()) return std::unexpected(*r.error());
    if (type == "dateField") {
        auto field = r.required<DateFormatField>("value");
        return r.finish([&] { return dateField(field); });
    }
    if (type == "rawString") {
        auto literal = r.required<std::string>("value");
        return r.finish([&] { return rawString(std::move(literal)); });
    }
    return std::unexpected(json::invalid("unknown value \"" + type + "\"").inKey("type"));
}

// --- DateFormat ------------------------------------------------------------------------------------

std::string DateFormat::textFor(SystemTime date, const LocaleSettings& locale) const {
    std::string out;
    for (const auto& part : parts) out += part.textFor(date, locale);
    return out;
}

std::string DateFormat::tokenString() const {
    std::string out;
    for (const auto& part : parts) {
        if (const auto* literal = std::get_if<DateFormatPart::RawString>(&part.value))
            out += literal->text;
        else
            out += rawValue(std::get<DateFormatPart::DateField>(part.value).field);
    }
    return out;
}

std::optional<DateFormat> DateFormat::infer(std::string_view input, SystemTime date, const LocaleSettings& locale) {
    // Canonically equivalent spellings must match, so both sides are compared in NFC.
    const std::string whole = ::quillory::text::nfc(input);
    const WordBoundaries words(whole, locale.makeLocale());

    struct Candidate {
        DateFormatField field;
        std::string rendered;
        std::size_t length;
    };
    std::vector<Candidate> candidates;
    for (auto field : allDateFormatFields) {
        auto fieldText = ::quillory::text::nfc(quillory::textFor(field, date, locale));
        auto length = ::quillory::text::graphemeCount(fieldText);
        candidates.push_back({field, std::move(fieldText), length});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.length > b.length; });

    std::vector<Segment> segments;
    if (!whole.empty()) segments.push_back({0, whole.size(), std::nullopt});

    for (const auto& candidate : candidates) {
        if (candidate.rendered.empty()) continue;
        std::vector<Segment> next;
        for (const auto& segment : segments) {
            if (segment.field) {
                next.push_back(segment);
                continue;
            }
            std::size_t literalStart = segment.begin;
            std::size_t searchFrom = segment.begin;
            while (searchFrom < segment.end) {
                auto found = whole.find(candidate.rendered, searchFrom);
                if (found == std::string::npos || found + candidate.rendered.size() > segment.end) break;
                auto after = found + candidate.rendered.size();
                // Only a whole word counts: "T" inside "Tomorrow" stays literal. The boundaries are those of the
                // whole text, so a field just placed beside this stretch is seen too.
                const bool standsAlone = words.isBoundary(found) && words.isBoundary(after);
                if (!standsAlone) {
                    searchFrom = found + 1;
                    while (searchFrom < segment.end && (static_cast<unsigned char>(whole[searchFrom]) & 0xC0) == 0x80)
                        ++searchFrom;
                    continue;
                }
                if (found > literalStart) next.push_back({literalStart, found, std::nullopt});
                next.push_back({found, after, candidate.field});
                literalStart = searchFrom = after;
            }
            if (literalStart < segment.end) next.push_back({literalStart, segment.end, std::nullopt});
        }
        segments = std::move(next);
    }

    DateFormat format;
    bool hasField = false;
    for (const auto& segment : segments) {
        if (segment.field) {
            hasField = true;
            format.parts.push_back(DateFormatPart::dateField(*segment.field));
        } else {
            format.parts.push_back(DateFormatPart::rawString(whole.substr(segment.begin, segment.end - segment.begin)));
        }
    }
    if (!hasField) return std::nullopt;
    return format;
}

boost::json::value DateFormat::toJson() const {
    return json::ObjectWriter()
        .addValue("parts", json::encodeArray(parts, [](const DateFormatPart& part) { return part.toJson(); }))
        .value();
}

std::expected<DateFormat, json::JsonError> DateFormat::fromJson(const boost::json::value& v) {
    json::ObjectReader r(v);
    auto parts = r.required<std::vector<DateFormatPart>>("parts");
    return r.finish([&] { return DateFormat{std::move(parts)}; });
}

} // namespace quillory
