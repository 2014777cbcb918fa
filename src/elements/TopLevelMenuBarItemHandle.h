#pragma once

#include <optional>

#include "core/Json.h"
#include "elements/AttributeIdentifier.h"

namespace quillory {

// A top-level menu-bar item (an application's menu title or a menu extra), found again by
// its title or description among the children of the menu bar it belongs to.
struct TopLevelMenuBarItemHandle {
    std::optional<AttributeIdentifier> attributeIdentifier;
    bool isExtra = false;  // in the extras menu bar, not the application's menu bar

    json::Object toJson() const;
    static json::Result<TopLevelMenuBarItemHandle> fromJson(const json::Value& v);
};

} // namespace quillory
