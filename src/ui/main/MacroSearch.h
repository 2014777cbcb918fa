#pragma once

#include "model/AppScope.h"
#include "model/Macro.h"
#include "model/Modifier.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The search text's words: lower-cased, cut at U+0020 only, empty pieces dropped; order and repeats kept. Both
// sides of every comparison are in canonical composed form, so equivalent spellings compare equal.
std::vector<std::string> searchWords(std::string_view text);

// The words that name a modifier ("cmd", "⌘", "cmd+cmd" …), in a fixed order.
const std::vector<std::string>& modifierSearchWords(Modifier modifier);
// Whole-word equality: "com" does not name command.
bool isNamedBySearchWords(Modifier modifier, const std::vector<std::string>& words);

// The key's name as the search spells it: lower-cased, the space bar "space".
std::string keySearchName(KeyboardKey key);

bool scopeMatchesSearchWord(const AppScope& scope, std::string_view word);
// Every word matches the name, the hotkey's key, one of its modifiers or the scope.
bool macroMatchesSearchWords(const Macro& macro, const std::vector<std::string>& words);

// Minus the exact name words, 0 when the hotkey is spelled out completely (else 1), minus the prefix name words,
// and the position in `all`.
using SearchSortKey = std::array<std::int64_t, 4>;
SearchSortKey searchSortKey(const Macro& macro, const std::vector<std::string>& words,
                            const std::vector<std::shared_ptr<Macro>>& all);
bool macroSearchSortKeyPrecedes(const SearchSortKey& a, const SearchSortKey& b);

// The macros the text finds, best first; an empty text returns the list unchanged.
std::vector<std::shared_ptr<Macro>> filterMacros(const std::vector<std::shared_ptr<Macro>>& macros,
                                                 std::string_view text);

} // namespace quillory
