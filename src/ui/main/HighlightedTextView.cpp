#include "ui/main/HighlightedTextView.h"

#include "core/Regex.h"
#include "core/Text.h"
#include "ui/main/ThemeColors.h"

#include <optional>

namespace quillory {

HighlightedTextView::HighlightedTextView(std::string text, const std::vector<std::string>& tokens,
                                         platform::ColorName highlightColor)
    : text_(std::move(text)), highlightColor_(std::move(highlightColor)) {
    tokens_.reserve(tokens.size());
    for (const auto& token : tokens) tokens_.push_back(text::lowercased(token));
}

std::vector<HighlightedTextView::Segment> HighlightedTextView::makeText() const {
    if (tokens_.empty()) return {{text_, false}};
    // One case-insensitive literal search per token, compiled once for the whole text.
    std::vector<std::optional<Regex>> searches;
    for (const auto& token : tokens_) {
        if (token.empty()) {
            searches.emplace_back();
            continue;
        }
        auto compiled = Regex::compile(Regex::escapedPattern(token), Regex::caseInsensitive);
        searches.emplace_back(compiled ? std::optional<Regex>(std::move(*compiled)) : std::nullopt);
    }
    std::vector<Segment> out;
    std::string_view rest = text_;
    while (!rest.empty()) {
        std::optional<RegexMatch> earliest;
        for (const auto& search : searches) {
            if (!search) continue;
            auto match = search->firstMatch(rest);
            if (match && match->length > 0 && (!earliest || match->offset < earliest->offset)) earliest = std::move(match);
        }
        if (!earliest) {
            out.push_back({std::string(rest), false});
            break;
        }
        out.push_back({std::string(rest.substr(0, earliest->offset)), false});
        out.push_back({std::string(rest.substr(earliest->offset, earliest->length)), true});
        rest.remove_prefix(earliest->offset + earliest->length);
    }
    return out;
}

platform::ViewNode HighlightedTextView::render(std::string id) const {
    platform::ViewNode node{.kind = platform::ViewKind::text, .id = std::move(id)};
    std::size_t at = 0;
    for (const auto& segment : makeText()) {
        node.attrs.text += segment.text;
        if (segment.isHighlighted)
            node.attrs.highlights.push_back({at, segment.text.size(), highlightColor_, {}, themeColor::filterResultUnderlineColor});
        at += segment.text.size();
    }
    return node;
}

double textWidth(platform::FontMetrics& fonts, const platform::FontSpec& font, std::string_view text) {
    return fonts.textWidth(font.face, font.size, text);
}

} // namespace quillory
