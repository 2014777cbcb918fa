#pragma once

// The small texts that name input event types, mouse buttons and points in titles and debug texts.

#include <cstdint>
#include <string>

#include "core/Geometry.h"

namespace quillory {

// "leftMouseDown", "keyDown", …; "unknown (raw value: 9)" for a type without a name.
std::string eventTypeDescription(std::uint32_t eventType);
// "left", "right", "other (4)"; localized.
std::string mouseButtonDescription(std::uint32_t button);
// "click", "right click", "middle click", "click button 5"; localized.
std::string mouseButtonClickName(std::uint32_t button);
// "(10, -3)": both coordinates truncated toward zero.
std::string integerDescription(Point point);
// "512.0", "30.5": the shortest decimal text that reads back as the same double, whole numbers with ".0".
std::string decimalText(double v);
// "(512.0, 384.0)": each coordinate in its shortest exact decimal form, whole numbers with ".0".
std::string decimalDescription(Point point);

} // namespace quillory
