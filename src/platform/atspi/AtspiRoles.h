#pragma once

#include <string_view>

namespace quillory::atspi {

// The role name the Parts know for an AT-SPI role (AtspiRole's value); "AXUnknown" for roles with no
// counterpart. `multiLine` tells a text area from a text field.
std::string_view axRole(int atspiRole, bool multiLine = false);

// How a role answers "AXTitle": its accessible name, the name of the element it is labelled by, or nothing.
enum class TitleSource { name, labelledBy, none };
TitleSource titleSource(std::string_view axRole);

} // namespace quillory::atspi
