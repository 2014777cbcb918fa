#pragma once

#include "input/KeyboardShortcutAction.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>

namespace quillory {

class UserSettings;

inline constexpr std::size_t tipCount = 11;

// The tips in the order they are shown. Each builds its text when drawn, from the global hotkeys of that moment;
// `guidesAddress` is the address of the page of guides that the last tip names.
using TipBuilder = std::function<std::string(const GlobalKeyboardShortcuts&, const std::string& guidesAddress)>;
const std::array<TipBuilder, tipCount>& tipList();

// Draws the tip at the stored rotation position (0 when absent, any integer taken modulo the count) and stores the
// next position.
std::string nextTip(UserSettings& settings, const std::string& guidesAddress);

} // namespace quillory
