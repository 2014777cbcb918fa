#include "platform/x11/X11KeyboardLayout.h"

#include "platform/KeyNames.h"
#include "platform/x11/KeyCodes.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <glib.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace quillory::x11 {

namespace {

// Dead keys type nothing by themselves; the accent they stand for is what a user sees on the key.
std::string deadKeyAccent(KeySym sym) {
    switch (sym) {
    case XK_dead_grave: return "`";
    case XK_dead_acute: return "\u00B4";
    case XK_dead_circumflex: return "^";
    case XK_dead_tilde: return "~";
    case XK_dead_diaeresis: return "\u00A8";
    case XK_dead_cedilla: return "\u00B8";
    default: return {};
    }
}

std::string utf8ForKeySym(KeySym sym) {
    if (sym == NoSymbol) return {};
    if (auto accent = deadKeyAccent(sym); !accent.empty()) return accent;
    char buffer[16] = {};
    const int n = xkb_keysym_to_utf8(static_cast<xkb_keysym_t>(sym), buffer, sizeof buffer);
    if (n <= 1) return {};
    std::string out(buffer);
    // Control characters are the fixed keys' business.
    if (out.size() == 1 && (static_cast<unsigned char>(out[0]) < 0x20 || out[0] == 0x7F)) return {};
    return out;
}

} // namespace

X11KeyboardLayout::X11KeyboardLayout(X11Connection& connection) : connection_(connection) {
    Display* display = connection_.display();
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (XkbQueryExtension(display, &opcode, &xkbEventBase_, &error, &major, &minor)) {
        constexpr unsigned long maps = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
        XkbSelectEvents(display, XkbUseCoreKbd, maps, maps);
        XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
        XkbStateRec state{};
        XkbGetState(display, XkbUseCoreKbd, &state);
        group_ = state.group;
    } else {
        xkbEventBase_ = -1;
    }
    mappingChanges_ = connection_.addHandler([this](XEvent& event) { handle(event); });
}

void X11KeyboardLayout::handle(XEvent& event) {
    // A new layout (or a remapped key) takes effect for lookups on this connection only once Xlib is told.
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        if (event.xmapping.request == MappingKeyboard && changed_) changed_();
        return;
    }
    if (xkbEventBase_ < 0 || event.type != xkbEventBase_) return;
    auto& xkb = reinterpret_cast<XkbEvent&>(event);
    switch (xkb.any.xkb_type) {
    case XkbNewKeyboardNotify:
    case XkbMapNotify:
        XkbRefreshKeyboardMapping(&xkb.map);
        break;
    case XkbStateNotify:
        if (!(xkb.state.changed & XkbGroupStateMask) || xkb.state.group == group_) return;
        group_ = xkb.state.group;
        break;
    default: return;
    }
    if (changed_) changed_();
}

unsigned long X11KeyboardLayout::keySym(unsigned xKeyCode, unsigned xState, int g) const {
    if (xKeyCode < 8 || xKeyCode > 255) return NoSymbol;
    unsigned consumed = 0;
    KeySym sym = NoSymbol;
    if (!XkbLookupKeySym(connection_.display(), static_cast<KeyCode>(xKeyCode), XkbBuildCoreState(xState & 0xFF, g), &consumed, &sym))
        return NoSymbol;
    return sym;
}

std::string X11KeyboardLayout::typedText(unsigned xKeyCode, unsigned xState, int g) const {
    return utf8ForKeySym(keySym(xKeyCode, xState, g));
}

std::string X11KeyboardLayout::typed(std::uint16_t code, int level, int g) const {
    auto x = xKeyCodeForKeyCode(code);
    if (!x) return {};
    KeySym sym = XkbKeycodeToKeysym(connection_.display(), static_cast<KeyCode>(*x), g, level);
    // Keys with a single group answer for every group.
    if (sym == NoSymbol) sym = XkbKeycodeToKeysym(connection_.display(), static_cast<KeyCode>(*x), 0, level);
    return utf8ForKeySym(sym);
}

std::optional<std::string> X11KeyboardLayout::keyNameForCode(std::uint16_t code) const {
    if (auto* fixed = platform::fixedKey(code)) return std::string(fixed->name);
    // A key whose character is no key of the program's ("ü", "ß", "<") is the key of its place.
    if (auto byCharacter = platform::keyNameForTypedCharacter(typed(code, 0, group()))) return byCharacter;
    if (!evdevCodeForKeyCode(code)) return std::nullopt;
    return platform::positionKeyName(code);
}

std::optional<std::uint16_t> X11KeyboardLayout::codeForKeyName(std::string_view name) const {
    for (const auto& key : platform::fixedKeys())
        if (name == key.name) return key.code;
    const int g = group();
    // The key that types the name's character wins over one that only sits in its place ("minus" is the key
    // that types "-" on a German layout, not the "ß" key in the US minus key's place).
    std::optional<std::uint16_t> placed;
    for (std::uint16_t code = 0; code < 0x80; ++code) {
        if (platform::fixedKey(code) || !evdevCodeForKeyCode(code)) continue;
        auto byCharacter = platform::keyNameForTypedCharacter(typed(code, 0, g));
        if (byCharacter == name) return code;
        if (!byCharacter && !placed && platform::positionKeyName(code) == name) placed = code;
    }
    return placed;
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
