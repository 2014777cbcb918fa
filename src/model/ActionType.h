#pragma once

#include "model/EnumNames.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillory {

// The kind tag of a stored step. Each step class has exactly one tag; the stored form is the raw value.
enum class ActionType : std::uint8_t {
    systemKeystroke,
    typedText,
    systemClick,
    browserClick,
    browserKeystroke,
    browserTypedText,
    browserMenuItemClick,
    menuBarItemSelect,
    dockItemClick,
    menuItemClick,
    activateApp,
    waitForPageLoads,
    newTabNavigation,
    manualWait,
    cyborgWait,
    executeAppleScript,
    paste,
    executeQuilloryMacro,
    executeAppleShortcut,
    insertDate,
};

inline constexpr std::size_t actionTypeCount = 20;

const std::array<ActionType, actionTypeCount>& allActionTypes();

// Equal to the case name ("systemKeystroke").
std::string_view rawValue(ActionType type);
// None for a text that is not one of the twenty raw values.
std::optional<ActionType> actionTypeFromRawValue(std::string_view raw);

// The name of the class a tag stands for ("SystemKeystrokeAction").
std::string_view className(ActionType type);

} // namespace quillory

namespace quillory::json {
template <> struct Codec<quillory::ActionType> : quillory::RawValueCodec<quillory::ActionType, &quillory::actionTypeFromRawValue> {};
} // namespace quillory::json
