#include "ui/main/MacroSearch.h"

#include "core/Text.h"
#include "model/KeyboardKey.h"
#include "model/Localized.h"

#include <algorithm>
#include <map>
#include <set>

namespace quillory {

namespace {

std::vector<std::string> doubled(const std::vector<std::string>& single) {
    std::vector<std::string> words = single;
    for (const auto& word : single) {
        words.push_back(word + word);
        words.push_back(word + "+" + word);
    }
    return words;
}

std::vector<std::string> buildModifierSearchWords(Modifier modifier) {
    static const std::vector<std::string> shift{"shift", "⇧"};
    static const std::vector<std::string> control{"control", "ctrl", "⌃", "^"};
    static const std::vector<std::string> alt{"alt", "option", "opt", "⌥"};
    static const std::vector<std::string> command{"command", "cmd", "⌘"};
    switch (modifier) {
    case Modifier::capsLock: return {"caps", "lock", "capslock", localized("Caps Lock")};
    case Modifier::shift: return shift;
    case Modifier::control: return control;
    case Modifier::alt: return alt;
    case Modifier::command: return command;
    case Modifier::fn: return {"fn", "function"};
    case Modifier::bothShifts: return doubled(shift);
    case Modifier::bothControls: return doubled(control);
    case Modifier::bothAlts: return doubled(alt);
    case Modifier::bothCommands: return doubled(command);
    }
    return {};
}

bool contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

bool anyNameWordContains(const std::vector<std::string>& nameWords, std::string_view word) {
    return std::ranges::any_of(nameWords, [&](const std::string& name) { return contains(name, word); });
}

bool wordMatches(const Macro& macro, const std::vector<std::string>& nameWords, const std::string& word) {
    if (anyNameWordContains(nameWords, word)) return true;
    if (const auto& hotkey = macro.keyboardShortcut.get()) {
        if (keySearchName(hotkey->key) == word) return true;
        for (const auto modifier : hotkey->modifiers) {
            const auto& names = modifierSearchWords(modifier);
            if (std::ranges::find(names, word) != names.end()) return true;
        }
    }
    return scopeMatchesSearchWord(macro.keyboardShortcutScope.get(), word);
}

} // namespace

std::vector<std::string> searchWords(std::string_view text) {
    const std::string lower = text::nfc(text::lowercased(text));
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= lower.size()) {
        const auto end = std::min(lower.find(' ', start), lower.size());
        if (end > start) words.emplace_back(lower.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

const std::vector<std::string>& modifierSearchWords(Modifier modifier) {
    static const auto table = [] {
        std::map<Modifier, std::vector<std::string>> built;
        for (const auto each : allModifiers) built[each] = buildModifierSearchWords(each);
        return built;
    }();
    return table.at(modifier);
}

bool isNamedBySearchWords(Modifier modifier, const std::vector<std::string>& words) {
    const auto& names = modifierSearchWords(modifier);
    return std::ranges::any_of(names, [&](const std::string& name) { return std::ranges::find(words, name) != words.end(); });
}

std::string keySearchName(KeyboardKey key) { return text::nfc(text::lowercased(displayName(key, false))); }

bool scopeMatchesSearchWord(const AppScope& scope, std::string_view word) {
    if (const auto* app = scope.accessibilityApp()) {
        const auto words = searchWords(app->localizedName);
        return anyNameWordContains(words, word);
    }
    if (const auto* domain = scope.websiteDomain()) {
        const auto& sites = siteDisplayNames();
        const auto found = sites.find(*domain);
        const std::string name = text::nfc(text::lowercased(found != sites.end() ? found->second : *domain));
        return contains(name, word);
    }
    return false;
}

bool macroMatchesSearchWords(const Macro& macro, const std::vector<std::string>& words) {
    const auto nameWords = searchWords(macro.name.get());
    return std::ranges::all_of(words, [&](const std::string& word) { return wordMatches(macro, nameWords, word); });
}

SearchSortKey searchSortKey(const Macro& macro, const std::vector<std::string>& words,
                            const std::vector<std::shared_ptr<Macro>>& all) {
    const auto nameWords = searchWords(macro.name.get());
    const std::set<std::string> names(nameWords.begin(), nameWords.end());
    const std::set<std::string> searched(words.begin(), words.end());
    std::int64_t exact = 0;
    for (const auto& name : names) exact += searched.contains(name) ? 1 : 0;

    bool complete = false;
    if (const auto& hotkey = macro.keyboardShortcut.get()) {
        complete = searched.contains(keySearchName(hotkey->key)) &&
                   std::ranges::all_of(hotkey->modifiers, [&](Modifier m) { return isNamedBySearchWords(m, words); });
    }

    std::int64_t prefixed = 0;
    for (const auto& name : nameWords)
        if (std::ranges::any_of(words, [&](const std::string& word) { return name.starts_with(word); })) ++prefixed;

    std::int64_t position = 0;
    for (const auto& each : all) {
        if (each && each->id() == macro.id()) break;
        ++position;
    }
    return {-exact, complete ? 0 : 1, -prefixed, position};
}

bool macroSearchSortKeyPrecedes(const SearchSortKey& a, const SearchSortKey& b) {
    return std::ranges::lexicographical_compare(a, b);
}

std::vector<std::shared_ptr<Macro>> filterMacros(const std::vector<std::shared_ptr<Macro>>& macros,
                                                 std::string_view text) {
    if (text.empty()) return macros;
    const auto words = searchWords(text);
    std::vector<std::pair<SearchSortKey, std::shared_ptr<Macro>>> kept;
    for (const auto& macro : macros)
        if (macro && macroMatchesSearchWords(*macro, words)) kept.emplace_back(searchSortKey(*macro, words, macros), macro);
    std::ranges::stable_sort(kept, [](const auto& a, const auto& b) { return macroSearchSortKeyPrecedes(a.first, b.first); });
    std::vector<std::shared_ptr<Macro>> result;
    result.reserve(kept.size());
    for (auto& [key, macro] : kept) result.push_back(std::move(macro));
    return result;
}

} // namespace quillory
