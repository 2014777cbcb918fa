#include "core/WordBoundaries.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <memory>
#include <string>

namespace quillory {
namespace {

// Word break iterators are costly to build (Japanese loads a dictionary); one per thread and locale is kept.
icu::BreakIterator* wordBreaks(const icu::Locale& locale) {
    thread_local std::string cachedFor;
    thread_local std::unique_ptr<icu::BreakIterator> iterator;
    if (!iterator || cachedFor != locale.getName()) {
        UErrorCode status = U_ZERO_ERROR;
        iterator.reset(icu::BreakIterator::createWordInstance(locale, status));
        if (U_FAILURE(status)) iterator.reset();
        cachedFor = locale.getName();
    }
    return iterator.get();
}

bool isLetterOrDigit(UChar32 c) { return c >= 0 && u_isalnum(c); }

// Marks the word breaks the locale's rules find; `open` points the iterator at the text.
template <class Open> void markWordBreaks(std::vector<bool>& breaks, const icu::Locale& locale, Open open) {
    auto* iterator = wordBreaks(locale);
    if (iterator == nullptr) return;
    UErrorCode status = U_ZERO_ERROR;
    UText* text = open(status);
    if (U_SUCCESS(status)) {
        iterator->setText(text, status);
        if (U_SUCCESS(status))
            for (int32_t at = iterator->first(); at != icu::BreakIterator::DONE; at = iterator->next())
                if (static_cast<std::size_t>(at) < breaks.size()) breaks[static_cast<std::size_t>(at)] = true;
        // The iterator keeps a shallow reference; it is left pointing at a text that lives on.
        static const icu::UnicodeString nothing;
        iterator->setText(nothing);
    }
    utext_close(text);
}

// `next` reads the code point at an offset and moves the offset past it.
template <class Next>
void classify(std::vector<bool>& boundary, std::vector<bool>& letterOrDigitAt, const std::vector<bool>& breaks,
              int32_t length, Next next) {
    bool before = false;
    for (int32_t i = 0;;) {
        const auto at = static_cast<std::size_t>(i);
        int32_t following = i;
        const bool here = i < length && isLetterOrDigit(next(following));
        letterOrDigitAt[at] = here;
        boundary[at] = !before || !here || breaks[at];
        if (i == length) break;
        for (int32_t inside = i + 1; inside < following; ++inside) boundary[static_cast<std::size_t>(inside)] = false;
        before = here;
        i = following;
    }
}

} // namespace

WordBoundaries::WordBoundaries(std::string_view text, const icu::Locale& locale)
    : boundary_(text.size() + 1, false), letterOrDigitAt_(text.size() + 1, false) {
    std::vector<bool> breaks(text.size() + 1, false);
    markWordBreaks(breaks, locale, [&](UErrorCode& status) {
        return utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    });
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    classify(boundary_, letterOrDigitAt_, breaks, length, [&](int32_t& i) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        return c;
    });
}

WordBoundaries::WordBoundaries(std::u16string_view text, const icu::Locale& locale)
    : boundary_(text.size() + 1, false), letterOrDigitAt_(text.size() + 1, false) {
    std::vector<bool> breaks(text.size() + 1, false);
    markWordBreaks(breaks, locale, [&](UErrorCode& status) {
        return utext_openUChars(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    });
    const auto length = static_cast<int32_t>(text.size());
    classify(boundary_, letterOrDigitAt_, breaks, length, [&](int32_t& i) {
        UChar32 c;
        U16_NEXT(text.data(), i, length, c);
        return c;
    });
}

} // namespace quillory
