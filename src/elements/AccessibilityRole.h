#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/Json.h"

namespace quillory {

// The Accessibility roles the program tells apart; `generic` stands for every other role.
enum class AccessibilityRole : std::uint8_t {
    application,
    window,
    menuBar,
    menuBarItem,
    menu,
    menuItem,
    menuExtra,
    toolbar,
    dockItem,
    button,
    menuButton,
    checkBox,
    radioButton,
    popUpButton,
    textField,
    textArea,
    webArea,
    scrollArea,
    staticText,
    image,
    cell,
    row,
    group,
    outline,
    list,
    table,
    applicationAlert,
    generic,
};

// Exact, case-sensitive match against the role strings and "generic".
std::optional<AccessibilityRole> accessibilityRoleFromRawValue(std::string_view text);
std::string_view rawValue(AccessibilityRole role);

// How every reader of a live element turns its "AXRole" attribute into a role: an unreadable
// attribute counts as "unknown", and a role we do not list is `generic`.
AccessibilityRole accessibilityRoleOfAXRole(const std::optional<std::string>& axRole);

} // namespace quillory

// Stored as the role string; a string outside the table does not decode.
template <> struct quillory::json::Codec<quillory::AccessibilityRole> {
    static Result<AccessibilityRole> decode(const Value& v);
    static Value encode(AccessibilityRole role);
};
