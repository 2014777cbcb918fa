#include "elements/EventTexts.h"

#include "core/Localizer.h"
#include "core/Saturating.h"
#include "model/Localized.h"

#include <array>
#include <charconv>
#include <cmath>
#include <utility>

namespace quillory {
namespace {

std::string wholeNumberText(double v) { return std::to_string(saturatingCast<std::int64_t>(v)); }

} // namespace

std::string decimalText(double v) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    if (std::isfinite(v) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

std::string eventTypeDescription(std::uint32_t eventType) {
    static constexpr std::array<std::pair<std::uint32_t, const char*>, 20> names{{
        {0, "null"},
        {1, "leftMouseDown"},
        {2, "leftMouseUp"},
        {3, "rightMouseDown"},
        {4, "rightMouseUp"},
        {5, "mouseMoved"},
        {6, "leftMouseDragged"},
        {7, "rightMouseDragged"},
        {10, "keyDown"},
        {11, "keyUp"},
        {12, "flagsChanged"},
        {22, "scrollWheel"},
        {23, "tabletPointer"},
        {24, "tabletProximity"},
        {25, "otherMouseDown"},
        {26, "otherMouseUp"},
        {27, "otherMouseDragged"},
        {29, "gesture"},
        {0xFFFFFFFE, "tapDisabledByTimeout"},
        {0xFFFFFFFF, "tapDisabledByUserInput"},
    }};
    for (const auto& [value, name] : names)
        if (value == eventType) return name;
    return "unknown (raw value: " + std::to_string(eventType) + ")";
}

std::string mouseButtonDescription(std::uint32_t button) {
    if (button == 0) return localized("left");
    if (button == 1) return localized("right");
    return localized("other") + " (" + std::to_string(button) + ")";
}

std::string mouseButtonClickName(std::uint32_t button) {
    if (button == 0) return localized("click");
    if (button == 1) return localized("right click");
    if (button == 2) return localized("middle click");
    return Localizer::fill(localized("click button %lld", "Mouse button click"), button);
}

std::string integerDescription(Point point) {
    return "(" + wholeNumberText(point.x) + ", " + wholeNumberText(point.y) + ")";
}

std::string decimalDescription(Point point) {
    return "(" + decimalText(point.x) + ", " + decimalText(point.y) + ")";
}

} // namespace quillory
