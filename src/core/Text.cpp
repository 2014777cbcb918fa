#include "core/Text.h"

#include <algorithm>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

#include <cstdint>
#include <memory>
#include <mutex>

namespace quillory::text {

namespace {

constexpr char32_t invalid = 0xFFFFFFFF;

// Decodes one scalar at `i`, advancing past it, or past the maximal ill-formed
// subpart (returning `invalid`).
char32_t decodeNext(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char lead = byte(i++);
    if (lead < 0x80) return lead;
    int trailing;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xBF; // range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailing = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailing = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailing = 3;
        cp = lead & 0x07;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return invalid;
    }
    for (int k = 0; k < trailing; ++k) {
        if (i >= s.size()) return invalid;
        unsigned char c = byte(i);
        if (c < lo || c > hi) return invalid;
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (c & 0x3F);
        ++i;
    }
    return cp;
}

// Calls visit(start, end, cp) for each scalar in turn, with cp = `invalid`
// for an ill-formed subpart, until visit returns false.
template <class Visit> void forEachScalar(std::string_view s, Visit&& visit) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t start = i;
        char32_t cp = decodeNext(s, i);
        if (!visit(start, i, cp)) return;
    }
}

std::size_t utf16Units(char32_t cp) { return (cp != invalid && cp >= 0x10000) ? 2 : 1; }

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The text itself when well-formed, else a repaired copy kept in `storage`.
std::string_view wellFormed(std::string_view text, std::string& storage) {
    if (isValidUtf8(text)) return text;
    storage = repairUtf8(text);
    return storage;
}

icu::UnicodeString toUnicode(std::string_view text) {
    std::string storage;
    auto valid = wellFormed(text, storage);
    return icu::UnicodeString::fromUTF8(icu::StringPiece(valid.data(), static_cast<int32_t>(valid.size())));
}

std::string fromUnicode(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Creating a character break iterator loads rules, so each thread keeps one.
icu::BreakIterator* characterBreaks() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        // ICU loads its rules once behind atomics of its own, which the thread sanitizer cannot see; threads make
        // their first iterator one at a time, so that hand-over is ordered for it too. One lock per thread.
        static std::mutex creating;
        const std::scoped_lock lock(creating);
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it.reset();
        return it;
    }();
    return iterator.get();
}

// Byte offset just past the first `count` characters of well-formed UTF-8,
// and how many characters were found before that offset.
struct GraphemeWalk {
    std::size_t endOffset;
    std::size_t count;
};

// Calls `boundary(endOffset)` after each character of well-formed UTF-8, until it returns false.
template <class Boundary>
void forEachGraphemeEnd(std::string_view valid, Boundary boundary) {
    if (valid.empty()) return;
    auto* breaks = characterBreaks();
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, valid.data(), static_cast<int64_t>(valid.size()), &status);
    if (breaks == nullptr || U_FAILURE(status)) {
        utext_close(ut);
        // Without ICU's rules, fall back to code points: never worse than bytes.
        forEachScalar(valid, [&](std::size_t, std::size_t end, char32_t) { return boundary(end); });
        return;
    }
    breaks->setText(ut, status);
    for (int32_t b = breaks->next(); b != icu::BreakIterator::DONE; b = breaks->next())
        if (!boundary(static_cast<std::size_t>(b))) break;
    utext_close(ut);
}

GraphemeWalk walkGraphemes(std::string_view valid, std::size_t limit) {
    if (valid.empty() || limit == 0) return {0, 0};
    GraphemeWalk walk{0, 0};
    forEachGraphemeEnd(valid, [&](std::size_t end) {
        walk = {end, walk.count + 1};
        return walk.count < limit;
    });
    return walk;
}

} // namespace

bool isValidUtf8(std::string_view bytes) {
    // Nearly all text is ASCII: whole blocks of it are checked without decoding, and without an
    // early exit inside a block so the compiler can check many bytes at once.
    constexpr std::size_t block = 64;
    std::size_t asciiEnd = 0;
    for (; asciiEnd + block <= bytes.size(); asciiEnd += block) {
        unsigned char any = 0;
        for (std::size_t j = 0; j < block; ++j) any |= static_cast<unsigned char>(bytes[asciiEnd + j]);
        if (any & 0x80) break;
    }
    bool valid = true;
    forEachScalar(bytes.substr(asciiEnd), [&](std::size_t, std::size_t, char32_t cp) { return valid = cp != invalid; });
    return valid;
}

std::string repairUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t run = 0; // start of the well-formed bytes not yet copied
    forEachScalar(bytes, [&](std::size_t start, std::size_t end, char32_t cp) {
        if (cp == invalid) {
            out.append(bytes.substr(run, start - run));
            out.append(replacementCharacter);
            run = end;
        }
        return true;
    });
    out.append(bytes.substr(run));
    return out;
}

std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    forEachScalar(utf8, [&](std::size_t, std::size_t, char32_t cp) {
        if (cp == invalid) cp = 0xFFFD;
        if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
        } else {
            out.push_back(static_cast<char16_t>(U16_LEAD(cp)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(cp)));
        }
        return true;
    });
    return out;
}

namespace {
template <class Visit> void forEachUtf16Scalar(std::u16string_view utf16, Visit&& visit) {
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (U16_IS_LEAD(c) && i + 1 < utf16.size() && U16_IS_TRAIL(utf16[i + 1])) {
            c = U16_GET_SUPPLEMENTARY(c, utf16[i + 1]);
            ++i;
        } else if (U16_IS_SURROGATE(c)) {
            c = 0xFFFD;
        }
        visit(c);
    }
}
} // namespace

std::string toUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    forEachUtf16Scalar(utf16, [&](char32_t c) { appendUtf8(out, c); });
    return out;
}

std::u32string codePoints(std::u16string_view utf16) {
    std::u32string out;
    out.reserve(utf16.size());
    forEachUtf16Scalar(utf16, [&](char32_t c) { out.push_back(c); });
    return out;
}

std::size_t graphemeCount(std::string_view text) {
    std::string storage;
    return walkGraphemes(wellFormed(text, storage), SIZE_MAX).count;
}

std::string graphemePrefix(std::string_view text, std::size_t count) {
    std::string storage;
    auto valid = wellFormed(text, storage);
    return std::string(valid.substr(0, walkGraphemes(valid, count).endOffset));
}

std::vector<std::string> graphemes(std::string_view text) {
    std::string storage;
    auto valid = wellFormed(text, storage);
    std::vector<std::string> characters;
    std::size_t start = 0;
    forEachGraphemeEnd(valid, [&](std::size_t end) {
        characters.emplace_back(valid.substr(start, end - start));
        start = end;
        return true;
    });
    return characters;
}

std::optional<std::string> firstCharacter(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return graphemePrefix(text, 1);
}

std::size_t utf16Length(std::string_view text) { return utf16Offset(text, text.size()); }

std::size_t utf16Offset(std::string_view text, std::size_t byteOffset) {
    std::size_t units = 0;
    // A byte inside a sequence counts from the sequence's start.
    forEachScalar(text, [&](std::size_t, std::size_t end, char32_t cp) {
        if (end > byteOffset) return false;
        units += utf16Units(cp);
        return true;
    });
    return units;
}

std::size_t byteOffset(std::string_view text, std::size_t utf16Offset) {
    std::size_t units = 0, result = text.size();
    forEachScalar(text, [&](std::size_t start, std::size_t, char32_t cp) {
        units += utf16Units(cp);
        if (units <= utf16Offset) return true;
        result = start;
        return false;
    });
    return result;
}

std::string nfc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    auto source = toUnicode(text);
    if (U_FAILURE(status)) return fromUnicode(source);
    auto result = normalizer->normalize(source, status);
    return U_FAILURE(status) ? fromUnicode(source) : fromUnicode(result);
}

std::string trimmed(std::string_view text) {
    std::string storage;
    auto valid = wellFormed(text, storage);
    std::optional<std::size_t> begin;
    std::size_t end = 0;
    forEachScalar(valid, [&](std::size_t start, std::size_t past, char32_t cp) {
        if (!u_isUWhiteSpace(static_cast<UChar32>(cp))) {
            if (!begin) begin = start;
            end = past;
        }
        return true;
    });
    if (!begin) return {};
    return std::string(valid.substr(*begin, end - *begin));
}

std::string uppercased(std::string_view text) { return fromUnicode(toUnicode(text).toUpper(icu::Locale::getRoot())); }

std::string lowercased(std::string_view text) { return fromUnicode(toUnicode(text).toLower(icu::Locale::getRoot())); }

std::string capitalizedFirstCharacter(std::string_view text) {
    // Step titles are nearly always plain ASCII, where one character is one byte and one grapheme: no ICU.
    if (std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string out(text);
        if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
        return out;
    }
    std::string storage;
    auto valid = wellFormed(text, storage);
    auto split = walkGraphemes(valid, 1).endOffset;
    auto first = toUnicode(valid.substr(0, split));
    // One grapheme is never split into words, so the whole-string mode gives the same case without building a
    // word break iterator on every call.
    first.toTitle(nullptr, icu::Locale::getRoot(), U_TITLECASE_WHOLE_STRING);
    return fromUnicode(first) + std::string(valid.substr(split));
}

std::string replacingAll(std::string_view text, std::string_view what, std::string_view with) {
    if (what.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (auto hit = text.find(what); hit != std::string_view::npos; hit = text.find(what, pos)) {
        out.append(text.substr(pos, hit - pos));
        out.append(with);
        pos = hit + what.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::string clipped(std::string_view text, std::size_t longestWhole, std::size_t keptWhenCut) {
    std::string storage;
    auto valid = wellFormed(text, storage);
    // Walking one past the limit is enough to know whether the text is longer.
    if (walkGraphemes(valid, longestWhole + 1).count <= longestWhole) return std::string(valid);
    auto kept = std::string(valid.substr(0, walkGraphemes(valid, keptWhenCut).endOffset));
    return kept.append(ellipsis);
}

std::string cleanedPhrase(std::string_view text, std::string_view lineFeedReplacement, std::size_t longestWhole,
                          std::size_t keptWhenCut) {
    return clipped(replacingAll(trimmed(text), "\n", lineFeedReplacement), longestWhole, keptWhenCut);
}

} // namespace quillory::text
