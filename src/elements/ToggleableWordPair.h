#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// The two words of a toggling control's title: the one that switches something on, then the one
// that switches it off, spelled in the title's own case style.
struct ToggleableWordPair {
    std::string first;
    std::string second;
    friend bool operator==(const ToggleableWordPair&, const ToggleableWordPair&) = default;
};

// The pair whose one word begins the title (ignoring letter case), or none.
std::optional<ToggleableWordPair> toggleableWordPair(std::string_view title);

// The text without the toggle word it begins with (either word, ignoring letter case); the whole
// text when it begins with neither.
std::string textAfterToggleableWord(const ToggleableWordPair& pair, std::string_view text);

// "First/Second" followed by the text without its toggle word: "Mute all" gives "Mute/Unmute all".
std::string toggleableWordLabel(const ToggleableWordPair& pair, std::string_view text);

} // namespace quillory
