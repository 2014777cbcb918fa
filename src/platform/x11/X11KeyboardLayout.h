#pragma once

#include "platform/KeyboardLayout.h"
#include "platform/x11/X11Connection.h"

#include <functional>
#include <optional>

namespace quillory::x11 {

// The current XKB layout and group: keys keep their positions (KeyCodes.h), characters come from the key
// symbols the layout puts there. A layout loaded after start (setxkbmap, a keymap change) and a group switch are
// followed from XKB's notifications on the connection (new keyboard, map and group state) and the core mapping
// notice; the group is kept from them rather than asked of the server on every lookup.
class X11KeyboardLayout final : public platform::KeyboardLayout {
public:
    explicit X11KeyboardLayout(X11Connection& connection);

    std::optional<std::string> keyNameForCode(std::uint16_t code) const override;
    std::optional<std::uint16_t> codeForKeyName(std::string_view name) const override;
    std::optional<std::string> character(std::uint16_t code, std::uint64_t modifierFlags) const override;
    std::optional<std::string> keyNameForCharacter(std::string_view character) const override;
    // X11 applications copy and paste with Control, not with Super (the program's Command).
    platform::ClipboardChords clipboardChords() const override { return platform::controlClipboardChords; }

    // The X key's symbol with this X modifier state (levels 1 to 4: Shift, AltGr and both; Caps Lock as the
    // key's type takes it) in `group`; NoSymbol for keys outside the X range.
    unsigned long keySym(unsigned xKeyCode, unsigned xState, int group) const;
    // What that symbol types; "" for keys that type nothing printable. A dead key types its accent.
    std::string typedText(unsigned xKeyCode, unsigned xState, int group) const;
    int group() const { return group_; }

    // The X key and the levels needed to type the code point in the current group; none when no key of the
    // program's types it.
    struct Stroke {
        unsigned xKeyCode;
        bool shift;
    };
    std::optional<Stroke> strokeForCodePoint(char32_t codePoint) const;

    // Called on the main queue after the layout or the group changed.
    void onChange(std::function<void()> changed) { changed_ = std::move(changed); }
    // An event of the connection, for a connection whose events are read elsewhere than its own handlers.
    void handle(XEvent& event);

private:
    // The text of the key's symbol at level 0 (plain) or 1 (Shift) in the group.
    std::string typed(std::uint16_t code, int level, int group) const;
    X11Connection& connection_;
    int xkbEventBase_ = -1;
    int group_ = 0;
    std::function<void()> changed_;
    Subscription mappingChanges_;
};

} // namespace quillory::x11
