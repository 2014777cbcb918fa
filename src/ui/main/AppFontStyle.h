#pragma once

#include "platform/FontMetrics.h"
#include "platform/ViewTree.h"

#include <cstdint>
#include <string_view>

namespace quillory {

// The fixed text styles the windows choose by code instead of naming font and size; several codes share a face
// and size and stay distinct cases all the same.
enum class AppFontStyle : std::uint8_t {
    largeTitle,        // 0
    title,             // 1: the macro name in the detail header
    headline,          // 2
    smallHeadline,     // 3
    body,              // 4
    subtitle,          // 5
    regularBody,       // 6: the preferences window
    mediumBody,        // 7
    boldBody,          // 8
    caption,           // 9
    mediumCaption,     // 10
    secondaryCaption,  // 11
    secondaryMediumCaption,  // 12
    symbolCaption,     // 13
    symbolBody,        // 14
    symbol,            // 15
    display,           // 16
    largeBody,         // 17
    boldDisplay,       // 18
};

inline constexpr std::uint8_t appFontStyleCount = 19;

struct AppFontNameAndSize {
    std::string_view name;
    double size = 0;
    friend bool operator==(const AppFontNameAndSize&, const AppFontNameAndSize&) = default;
};

AppFontNameAndSize appFontNameAndSize(AppFontStyle style);
// The font of a view node set to the style's face and size.
platform::ViewNode& appFont(platform::ViewNode& node, AppFontStyle style);
// The text's width in the style's face, or in the system font of the style's size where the face is missing.
double appFontTextWidth(platform::FontMetrics& fonts, AppFontStyle style, std::string_view text);

} // namespace quillory
