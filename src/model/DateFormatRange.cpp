#include "model/DateFormatRange.h"

#include "core/Text.h"

namespace quillory {

std::optional<DateFormatRange> DateFormatRange::detect(const DateFormattableAction& step,
                                                       platform::DateDetector& detector,
                                                       const LocaleSettings& locale) {
    const std::u16string text = text::toUtf16(step.text());
    auto match = detector.firstDate(text);
    if (!match || match->utf16Location > text.size() || match->utf16Length > text.size() - match->utf16Location)
        return std::nullopt;
    auto matched = text::toUtf8(std::u16string_view(text).substr(match->utf16Location, match->utf16Length));
    auto format = DateFormat::infer(matched, match->date, locale);
    if (!format) return std::nullopt;
    return DateFormatRange{std::move(*format), match->date, {match->utf16Location, match->utf16Length}};
}

} // namespace quillory
