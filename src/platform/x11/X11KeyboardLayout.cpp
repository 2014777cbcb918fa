#include "platform/x11/X11KeyboardLayout.h"

#include "platform/KeyNames.h"
#include "platform/x11/KeyCodes.h"

#include <X11/XKBlib.h>
#include <glib.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace quillory::x11 {

X11KeyboardLayout::X11KeyboardLayout(X11Connection& connection) : connection_(connection) {
    // A new layout (or a remapped key) takes effect for lookups on this connection only once Xlib is told.
    mappingChanges_ = connection_.addHandler([](XEvent& event) {
        if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
    });
}

int X11KeyboardLayout::group() const {
    XkbStateRec state{};
    XkbGetState(connection_.display(), XkbUseCoreKbd, &state);
    return state.group;
}

std::string X11KeyboardLayout::typed(std::uint16_t code, int level, int g) const {
    auto x = xKeyCodeForKeyCode(code);
    if (!x) return {};
    KeySym sym = XkbKeycodeToKeysym(connection_.display(), static_cast<KeyCode>(*x), g, level);
    // Keys with a single group answer for every group.
    if (sym == NoSymbol) sym = XkbKeycodeToKeysym(connection_.display(), static_cast<KeyCode>(*x), 0, level);
    if (sym == NoSymbol) return {};
    char buffer[16] = {};
    const int n = xkb_keysym_to_utf8(static_cast<xkb_keysym_t>(sym), buffer, sizeof buffer);
    if (n <= 1) return {};
    const std::string out(buffer);
    // Control characters are the fixed keys' business.
    if (out.size() == 1 && static_cast<unsigned char>(out[0]) < 0x20) return {};
    return out;
}

std::optional<std::string> X11KeyboardLayout::keyNameForCode(std::uint16_t code) const {
    if (auto* fixed = platform::fixedKey(code)) return std::string(fixed->name);
    return platform::keyNameForTypedCharacter(typed(code, 0, group()));
}

std::optional<std::uint16_t> X11KeyboardLayout::codeForKeyName(std::string_view name) const {
    for (const auto& key : platform::fixedKeys())
        if (name == key.name) return key.code;
    const int g = group();
    for (std::uint16_t code = 0; code < 0x80; ++code) {
        if (platform::fixedKey(code) || !evdevCodeForKeyCode(code)) continue;
        if (platform::keyNameForTypedCharacter(typed(code, 0, g)) == name) return code;
    }
    return std::nullopt;
}

std::optional<std::string> X11KeyboardLayout::character(std::uint16_t code, std::uint64_t modifierFlags) const {
    if (auto* fixed = platform::fixedKey(code)) {
        if (*fixed->plain == '\0') return std::nullopt;
        return std::string(fixed->plain);
    }
    const int g = group();
    const std::string plain = typed(code, 0, g), shifted = typed(code, 1, g);
    // Caps Lock shifts letters only: keys whose shifted character is the plain one's capital.
    std::unique_ptr<gchar, decltype(&g_free)> upper(g_utf8_strup(plain.c_str(), -1), g_free);
    const bool letter = !plain.empty() && shifted == upper.get() && shifted != plain;
    const bool shift = (modifierFlags & platform::shiftModifierFlag) != 0 ||
                       (letter && (modifierFlags & platform::capsLockModifierFlag) != 0);
    const std::string& text = shift && !shifted.empty() ? shifted : plain;
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<std::string> X11KeyboardLayout::keyNameForCharacter(std::string_view text) const {
    if (text.empty()) return std::nullopt;
    // The main block before the keypad, as a user types.
    const int g = group();
    for (std::uint16_t code = 0; code < 0x80; ++code) {
        if (platform::fixedKey(code) || !evdevCodeForKeyCode(code)) continue;
        if (typed(code, 0, g) == text) return keyNameForCode(code);
    }
    for (const auto& key : platform::fixedKeys())
        if (text == key.plain) return std::string(key.name);
    if (codeForKeyName(text)) return std::string(text);
    return std::nullopt;
}

std::optional<X11KeyboardLayout::Stroke> X11KeyboardLayout::strokeForCodePoint(char32_t codePoint) const {
    const KeySym wanted = xkb_utf32_to_keysym(codePoint);
    if (wanted == NoSymbol) return std::nullopt;
    const int g = group();
    for (int level = 0; level < 2; ++level) {
        for (std::uint16_t code = 0; code < 0x80; ++code) {
            auto x = xKeyCodeForKeyCode(code);
            if (!x) continue;
            KeySym sym = XkbKeycodeToKeysym(connection_.display(), static_cast<KeyCode>(*x), g, level);
            if (sym == NoSymbol) sym = XkbKeycodeToKeysym(connection_.display(), static_cast<KeyCode>(*x), 0, level);
            if (sym == wanted) return Stroke{*x, level == 1};
        }
    }
    return std::nullopt;
}

} // namespace quillory::x11
