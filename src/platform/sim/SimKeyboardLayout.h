#pragma once

#include "platform/KeyboardLayout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::sim {

// Two layouts: "us-ansi" and "de" (a German ISO layout: Y and Z swapped, German punctuation).
// Character keys are named after what they type, so the key that types "z" is the "z" key on either
// layout; a key whose character is no key of the program's (such as "ß") is the key of its place ("minus"),
// and the key that types "-" still answers for that name.
class SimKeyboardLayout final : public platform::KeyboardLayout {
public:
    struct Key {
        std::uint16_t code;
        std::optional<std::string> name;
        std::string plain, shifted; // empty when the key types nothing
        bool letter = false;
        bool namedByCharacter = false; // else named after its place
    };

    SimKeyboardLayout();
    // False, and the layout stays, for an unknown name.
    bool setLayout(std::string_view layoutName);
    const std::string& layoutName() const { return name_; }
    static bool isKnownLayout(std::string_view layoutName);

    std::optional<std::string> keyNameForCode(std::uint16_t code) const override;
    std::optional<std::uint16_t> codeForKeyName(std::string_view name) const override;
    std::optional<std::string> character(std::uint16_t code, std::uint64_t modifierFlags) const override;
    std::optional<std::string> keyNameForCharacter(std::string_view character) const override;
    // Command-C and Command-V, as on the system the program was written for, unless a test plays another desktop.
    platform::ClipboardChords clipboardChords() const override { return clipboardChords_; }
    void setClipboardChords(platform::ClipboardChords chords) { clipboardChords_ = chords; }

    // The key press that types `character`: a code plus the Shift flag when it is needed.
    struct Stroke {
        std::uint16_t code;
        std::uint64_t flags;
    };
    std::optional<Stroke> strokeForCharacter(std::string_view character) const;

private:
    const Key* find(std::uint16_t code) const;
    std::string name_;
    platform::ClipboardChords clipboardChords_ = platform::commandClipboardChords;
    std::vector<Key> keys_; // character keys first, so a character finds the main key before the keypad's
};

} // namespace quillory::sim
