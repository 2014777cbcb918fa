#pragma once

#include <string>
#include <string_view>

namespace quillory::gtk {

// The text a widget is given. GTK's accessibility bridge hands widget texts to D-Bus, which ends the program on
// anything that is not UTF-8. Texts from outside are repaired where they enter; one that still is not valid here
// slipped past that, is said as a "Quillory" critical (which the tests count) and shown repaired.
std::string widgetText(std::string_view text);

} // namespace quillory::gtk
