#include "elements/ToggleableWordPair.h"

#include "model/Localized.h"
#include "core/Text.h"

#include <array>
#include <ranges>

namespace quillory {
namespace {

struct PairForms {
    ToggleableWordPair lower;
    ToggleableWordPair capitalised;
    std::optional<ToggleableWordPair> titleCase;  // only the turn pair has one
};

struct Words {
    std::array<PairForms, 3> pairs;  // connect, mute, turn
};

std::string word(const char* english) { return localized(english, ""); }

const Words& words() {
    // Looked up once; function-local statics are initialized exactly once even across threads.
    static const Words table{{{
        {{word("connect"), word("disconnect")}, {word("Connect"), word("Disconnect")}, std::nullopt},
        {{word("mute"), word("unmute")}, {word("Mute"), word("Unmute")}, std::nullopt},
        {{word("turn on"), word("turn off")}, {word("Turn on"), word("Turn off")},
         ToggleableWordPair{word("Turn On"), word("Turn Off")}},
    }}};
    return table;
}

bool isOwnLowerCase(std::string_view character) { return text::lowercased(character) == character; }

std::string firstCharacter(std::string_view s) { return text::firstCharacter(s).value_or(std::string()); }

std::string_view lastWord(std::string_view title) {
    std::string_view last;
    for (auto piece : title | std::views::split(' '))
        if (!piece.empty()) last = std::string_view(piece.begin(), piece.end());
    return last;
}

} // namespace

std::optional<ToggleableWordPair> toggleableWordPair(std::string_view title) {
    const std::string lower = text::lowercased(title);
    const Words& w = words();
    const PairForms* chosen = nullptr;
    for (const PairForms& forms : w.pairs) {
        if (lower.starts_with(forms.lower.first) || lower.starts_with(forms.lower.second)) {
            chosen = &forms;
            break;
        }
    }
    if (!chosen) return std::nullopt;
    if (isOwnLowerCase(firstCharacter(title))) return chosen->lower;
    if (!chosen->titleCase) return chosen->capitalised;
    // The title's last word, not the one after "Turn", tells sentence case from title case.
    return isOwnLowerCase(firstCharacter(lastWord(title))) ? chosen->capitalised : *chosen->titleCase;
}

std::string textAfterToggleableWord(const ToggleableWordPair& pair, std::string_view text) {
    const std::string lower = text::lowercased(text);
    for (const std::string& toggleWord : {pair.first, pair.second}) {
        if (lower.starts_with(text::lowercased(toggleWord))) {
            const std::size_t n = text::graphemeCount(toggleWord);
            return std::string(text.substr(text::graphemePrefix(text, n).size()));
        }
    }
    return std::string(text);
}

std::string toggleableWordLabel(const ToggleableWordPair& pair, std::string_view text) {
    return pair.first + "/" + pair.second + textAfterToggleableWord(pair, text);
}

} // namespace quillory
