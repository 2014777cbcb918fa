#include "model/Keystroke.h"

#include "platform/InputState.h"

namespace quillory {

boost::json::object Keystroke::toJson() const {
    return json::ObjectWriter().add("key", key).add("modifiers", modifiers).take();
}

std::expected<Keystroke, json::JsonError> Keystroke::fromJson(const boost::json::value& value) {
    json::ObjectReader reader(value);
    auto key = reader.required<KeyboardKey>("key");
    auto modifiers = reader.required<ModifierSet>("modifiers");
    return reader.finish([&] { return Keystroke{key, std::move(modifiers)}; });
}

ModifierSet currentModifiers(const platform::InputState& input) {
    return currentModifiersFromFlags(input.currentModifierFlags());
}

} // namespace quillory
