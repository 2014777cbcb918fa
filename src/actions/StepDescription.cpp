#include "actions/StepDescription.h"

#include <fmt/format.h>

namespace quillory {

bool isTextKey(KeyboardKey key) {
    using K = KeyboardKey;
    switch (key) {
    case K::a: case K::b: case K::c: case K::d: case K::e: case K::f: case K::g: case K::h: case K::i:
    case K::j: case K::k: case K::l: case K::m: case K::n: case K::o: case K::p: case K::q: case K::r:
    case K::s: case K::t: case K::u: case K::v: case K::w: case K::x: case K::y: case K::z:
    case K::zero: case K::one: case K::two: case K::three: case K::four: case K::five: case K::six:
    case K::seven: case K::eight: case K::nine:
    case K::equal: case K::minus: case K::rightBracket: case K::leftBracket: case K::quote: case K::semicolon:
    case K::backslash: case K::comma: case K::slash: case K::period: case K::grave:
    case K::keypad0: case K::keypad1: case K::keypad2: case K::keypad3: case K::keypad4: case K::keypad5:
    case K::keypad6: case K::keypad7: case K::keypad8: case K::keypad9:
    case K::keypadDecimal: case K::keypadMultiply: case K::keypadPlus: case K::keypadDivide:
    case K::keypadMinus: case K::keypadEquals:
    case K::space:
    case K::yen: case K::underscore: case K::at: case K::caret: case K::colon:
    case K::keypadComma: return true;
    default: return false;
    }
}

std::string redactedKeyName(KeyboardKey key) {
    return std::string(isTextKey(key) ? redactedKey : rawValue(key));
}

std::string optionalDescription(const std::optional<std::string>& valueText) {
    return valueText ? "Optional(" + *valueText + ")" : std::string("nil");
}

std::string optionalDescription(const std::optional<AccessibilityApp>& app) {
    if (!app) return "nil";
    return optionalDescription(fmt::format("AccessibilityApp(localizedName: \"{}\", bundleIdentifier: \"{}\")",
                                           app->localizedName, app->bundleIdentifier));
}

} // namespace quillory
