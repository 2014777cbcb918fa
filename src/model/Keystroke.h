#pragma once

#include "core/Json.h"
#include "model/KeyboardKey.h"
#include "model/Modifier.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <expected>

namespace quillory {

namespace platform {
class InputState;
}

// A key together with the modifier keys held with it: a macro's hotkey, a global command's hotkey.
struct Keystroke {
    KeyboardKey key{};
    ModifierSet modifiers;

    friend bool operator==(const Keystroke&, const Keystroke&) = default;

    // {"key": <stored name>, "modifiers": [<raw values>]}; both keys required.
    boost::json::object toJson() const;
    static std::expected<Keystroke, json::JsonError> fromJson(const boost::json::value& value);
};

// The modifier keys held at this moment.
ModifierSet currentModifiers(const platform::InputState& input);

} // namespace quillory
