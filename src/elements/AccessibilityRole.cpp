#include "elements/AccessibilityRole.h"

#include <array>
#include <utility>

namespace quillory {
namespace {

constexpr std::array<std::pair<AccessibilityRole, std::string_view>, 28> roleTable{{
    {AccessibilityRole::application, "AXApplication"},
    {AccessibilityRole::window, "AXWindow"},
    {AccessibilityRole::menuBar, "AXMenuBar"},
    {AccessibilityRole::menuBarItem, "AXMenuBarItem"},
    {AccessibilityRole::menu, "AXMenu"},
    {AccessibilityRole::menuItem, "AXMenuItem"},
    {AccessibilityRole::menuExtra, "AXMenuExtra"},
    {AccessibilityRole::toolbar, "AXToolbar"},
    {AccessibilityRole::dockItem, "AXDockItem"},
    {AccessibilityRole::button, "AXButton"},
    {AccessibilityRole::menuButton, "AXMenuButton"},
    {AccessibilityRole::checkBox, "AXCheckBox"},
    {AccessibilityRole::radioButton, "AXRadioButton"},
    {AccessibilityRole::popUpButton, "AXPopUpButton"},
    {AccessibilityRole::textField, "AXTextField"},
    {AccessibilityRole::textArea, "AXTextArea"},
    {AccessibilityRole::webArea, "AXWebArea"},
    {AccessibilityRole::scrollArea, "AXScrollArea"},
    {AccessibilityRole::staticText, "AXStaticText"},
    {AccessibilityRole::image, "AXImage"},
    {AccessibilityRole::cell, "AXCell"},
    {AccessibilityRole::row, "AXRow"},
    {AccessibilityRole::group, "AXGroup"},
    {AccessibilityRole::outline, "AXOutline"},
    {AccessibilityRole::list, "AXList"},
    {AccessibilityRole::table, "AXTable"},
    {AccessibilityRole::applicationAlert, "AXApplicationAlert"},
    {AccessibilityRole::generic, "generic"},
}};

} // namespace

std::optional<AccessibilityRole> accessibilityRoleFromRawValue(std::string_view text) {
    for (const auto& [role, value] : roleTable)
        if (value == text) return role;
    return std::nullopt;
}

std::string_view rawValue(AccessibilityRole role) { return roleTable[static_cast<std::size_t>(role)].second; }

AccessibilityRole accessibilityRoleOfAXRole(const std::optional<std::string>& axRole) {
    return accessibilityRoleFromRawValue(axRole.value_or("unknown")).value_or(AccessibilityRole::generic);
}

} // namespace quillory

namespace quillory::json {

Result<AccessibilityRole> Codec<AccessibilityRole>::decode(const Value& v) {
    auto text = Codec<std::string>::decode(v);
    if (!text) return std::unexpected(text.error());
    if (auto role = accessibilityRoleFromRawValue(*text)) return *role;
    return std::unexpected(invalid("unrecognized accessibility role: " + *text));
}

Value Codec<AccessibilityRole>::encode(AccessibilityRole role) { return Codec<std::string>::encode(rawValue(role)); }

} // namespace quillory::json
