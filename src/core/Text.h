#pragma once

// Text helpers over ICU. Texts are UTF-8 std::strings; "characters" are
// user-perceived characters (extended grapheme clusters) unless a name says
// otherwise. Every function accepts ill-formed UTF-8 and treats each
// ill-formed sequence as U+FFFD, so none of them fails.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::text {

inline constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD"; // U+FFFD
inline constexpr std::string_view ellipsis = "\xE2\x80\xA6";             // U+2026

// --- UTF-8 ---------------------------------------------------------------

bool isValidUtf8(std::string_view bytes);
// Each maximal ill-formed subpart becomes one U+FFFD (the Unicode recommended
// practice), so "\xE2\x82" followed by "A" gives U+FFFD then "A".
std::string repairUtf8(std::string_view bytes);

std::u16string toUtf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string toUtf8(std::u16string_view utf16);
// The code points of UTF-16 text; unpaired surrogates become U+FFFD.
std::u32string codePoints(std::u16string_view utf16);

// --- Lengths and offsets -------------------------------------------------

std::size_t graphemeCount(std::string_view text);
// The first `count` characters (the whole text when it has fewer).
std::string graphemePrefix(std::string_view text, std::size_t count);
// The characters of the text, in order, each as a text of its own.
std::vector<std::string> graphemes(std::string_view text);
// The first character as a text of its own; none for the empty text.
std::optional<std::string> firstCharacter(std::string_view text);

std::size_t utf16Length(std::string_view text);
// UTF-16 offset of a byte offset (clamped to the text's end; a byte inside a
// sequence counts from that sequence's start).
std::size_t utf16Offset(std::string_view text, std::size_t byteOffset);
// Byte offset of a UTF-16 offset (clamped to the text's end; an offset
// between the halves of a surrogate pair gives the pair's start).
std::size_t byteOffset(std::string_view text, std::size_t utf16Offset);

// --- Normalization, case, trimming ---------------------------------------

std::string nfc(std::string_view text);

// Unicode White_Space at both ends; that set includes the line breaks
// (LF, CR, VT, FF, NEL, U+2028, U+2029).
std::string trimmed(std::string_view text);

// Full case mapping in the root locale, so no language's special rules apply
// ("ß" upper-cases to "SS", "I" lower-cases to "i" in every locale).
std::string uppercased(std::string_view text);
std::string lowercased(std::string_view text);
// The first character in its title-case form, the rest unchanged.
std::string capitalizedFirstCharacter(std::string_view text);

std::string replacingAll(std::string_view text, std::string_view what, std::string_view with);

// --- Clipping ------------------------------------------------------------

// A text of more than `longestWhole` characters becomes its first `keptWhenCut`
// characters followed by "…"; shorter texts stay whole.
std::string clipped(std::string_view text, std::size_t longestWhole, std::size_t keptWhenCut = 49);

// The cleaning of element phrases: trimmed, every inner line feed replaced by
// `lineFeedReplacement`, then clipped as above.
std::string cleanedPhrase(std::string_view text, std::string_view lineFeedReplacement, std::size_t longestWhole,
                          std::size_t keptWhenCut = 49);

} // namespace quillory::text
