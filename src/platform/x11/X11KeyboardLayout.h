#pragma once

#include "platform/KeyboardLayout.h"
#include "platform/x11/X11Connection.h"

#include <optional>

namespace quillory::x11 {

// The current XKB layout and group, read live: keys keep their positions (KeyCodes.h), characters come from
// the key symbols the layout puts there.
class X11KeyboardLayout final : public platform::KeyboardLayout {
public:
    explicit X11KeyboardLayout(X11Connection& connection);

    std::optional<std::string> keyNameForCode(std::uint16_t code) const override;
    std::optional<std::uint16_t> codeForKeyName(std::string_view name) const override;
    std::optional<std::string> character(std::uint16_t code, std::uint64_t modifierFlags) const override;
    std::optional<std::string> keyNameForCharacter(std::string_view character) const override;
    // X11 applications copy and paste with Control, not with Super (the program's Command).
    platform::ClipboardChords clipboardChords() const override { return platform::controlClipboardChords; }

    // The X key and whether Shift is needed to type the code point in the current group; none when no key
    // of the program's types it.
    struct Stroke {
        unsigned xKeyCode;
        bool shift;
    };
    std::optional<Stroke> strokeForCodePoint(char32_t codePoint) const;

private:
    // The text of the key's symbol at level 0 (plain) or 1 (Shift) in the current group.
    std::string typed(std::uint16_t code, int level, int group) const;
    int group() const;
    X11Connection& connection_;
    Subscription mappingChanges_;
};

} // namespace quillory::x11
