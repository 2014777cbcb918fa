#pragma once

#include "platform/FontMetrics.h"
#include "platform/ViewTree.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory {

// A line of text with every occurrence of the search words picked out: matches in their own colour, underlined in
// the filter-result colour; the rest takes the caller's colour.
struct HighlightedTextView {
    struct Segment {
        std::string text;
        bool isHighlighted = false;
        friend bool operator==(const Segment&, const Segment&) = default;
    };

    // Each token is stored lower-cased, in the given order, duplicates kept.
    HighlightedTextView(std::string text, const std::vector<std::string>& tokens, platform::ColorName highlightColor);

    const std::string& text() const { return text_; }
    const std::vector<std::string>& highlightedTokens() const { return tokens_; }

    // From left to right: at each step the match of any token that starts earliest in the rest wins (the earlier
    // token on a tie), so matches never overlap. Without tokens the text is one plain segment; an empty text
    // gives no segment when tokens are given.
    std::vector<Segment> makeText() const;
    // One text node; the matches as highlights over the whole text.
    platform::ViewNode render(std::string id = {}) const;

private:
    std::string text_;
    std::vector<std::string> tokens_;
    platform::ColorName highlightColor_;
};

// The width in points of the text in the font (a face that is not installed measures in the system font).
double textWidth(platform::FontMetrics& fonts, const platform::FontSpec& font, std::string_view text);

// Calls `body` once with the text's UTF-8 bytes (no terminator); its result, or what it throws, passes through.
// The view must not outlive the call.
template <class Body>
decltype(auto) withUnsafeBytes(std::string_view text, Body&& body) {
    return std::forward<Body>(body)(std::as_bytes(std::span<const char>(text.data(), text.size())));
}

} // namespace quillory
