#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Geometry.h"
#include "core/Json.h"

namespace quillory {

// The window that held an element when it was recorded.
struct AccessibilityWindow {
    std::optional<std::string> title;
    std::optional<std::string> document;
    Rect frame;
    std::int64_t id = 0;  // the on-screen window number
    friend bool operator==(const AccessibilityWindow&, const AccessibilityWindow&) = default;

    json::Object toJson() const;
    static json::Result<AccessibilityWindow> fromJson(const json::Value& v);
};

} // namespace quillory
