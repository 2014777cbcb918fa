#include "elements/ElementText.h"

#include "core/Text.h"

#include <unicode/uniset.h>
#include <unicode/utf8.h>

namespace quillory {

std::string cleanedNativeElementText(std::string_view text) { return text::cleanedPhrase(text, " ", 50); }

std::string cleanedBrowserElementText(std::string_view text) { return text::cleanedPhrase(text, "\u23CE", 49); }

std::string collapsedWhiteSpace(std::string_view text) {
    // The members of \s in the regular expressions we use elsewhere.
    static const icu::UnicodeSet whiteSpace = [] {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeSet set(icu::UnicodeString(u"[\\t\\n\\f\\r\\p{Z}]"), status);
        set.freeze();
        return set;
    }();
    const std::string valid = text::repairUtf8(text);
    std::string result;
    result.reserve(valid.size());
    bool inRun = false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(valid.data());
    const auto length = static_cast<std::int32_t>(valid.size());
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (whiteSpace.contains(c)) {
            if (!inRun) result += ' ';
            inRun = true;
        } else {
            result.append(valid, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
            inRun = false;
        }
    }
    return result;
}

std::string quotedIf(bool quoted, std::string_view text) {
    if (!quoted) return std::string(text);
    std::string result = "\"";
    result += text;
    result += '"';
    return result;
}

} // namespace quillory
