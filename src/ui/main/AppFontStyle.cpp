#include "ui/main/AppFontStyle.h"

#include <array>
#include <string>

namespace quillory {

namespace {

constexpr std::string_view bold = "Helvetica Neue Bold";
constexpr std::string_view medium = "Helvetica Neue Medium";
constexpr std::string_view regular = "Helvetica Neue";

constexpr std::array<AppFontNameAndSize, appFontStyleCount> table{{
    {bold, 24},   {medium, 18}, {medium, 14}, {medium, 12}, {medium, 14},
    {medium, 16}, {regular, 14}, {medium, 14}, {bold, 14},   {regular, 12},
    {medium, 12}, {regular, 12}, {medium, 12}, {"SF Pro Text Medium", 12}, {"SF Pro Text Medium", 14},
    {"SF Pro Text", 14}, {medium, 36}, {regular, 18}, {bold, 36},
}};

} // namespace

AppFontNameAndSize appFontNameAndSize(AppFontStyle style) { return table.at(static_cast<std::size_t>(style)); }

platform::ViewNode& appFont(platform::ViewNode& node, AppFontStyle style) {
    const auto font = appFontNameAndSize(style);
    node.attrs.font = platform::FontSpec{std::string(font.name), font.size};
    return node;
}

double appFontTextWidth(platform::FontMetrics& fonts, AppFontStyle style, std::string_view text) {
    // The metrics measure a missing face in the system font of the same size.
    const auto font = appFontNameAndSize(style);
    return fonts.textWidth(font.name, font.size, text);
}

} // namespace quillory
