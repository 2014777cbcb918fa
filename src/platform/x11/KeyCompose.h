#pragma once

#include <xkbcommon/xkbcommon-compose.h>

#include <memory>
#include <string>
#include <vector>

namespace quillory::x11 {

// What the applications' input method makes of a run of key presses: dead keys and the Compose key start a
// sequence that types nothing until it ends, and its end types the composed character (dead acute, then "e":
// "é"). The sequences are the locale's X compose table (with the user's own ~/.XCompose), the table GTK, Qt and
// Xlib's input method read too.
class KeyCompose {
public:
    // None when no table loads for the locale (LC_ALL, LC_CTYPE, LANG) or the C locale.
    static std::unique_ptr<KeyCompose> forLocale();
    // From a compose file's text, for tests.
    static std::unique_ptr<KeyCompose> fromText(const std::string& text);
    ~KeyCompose();

    enum class Outcome {
        plain,     // no sequence: the key types what it types alone
        composing, // a sequence started or went on: the key types nothing yet
        composed,  // the sequence ended in `text`
        cancelled, // the key ends the sequence with no match: the input method then types each key of the
                   // sequence as it types alone (a dead key its accent), then this key
    };
    struct Result {
        Outcome outcome;
        std::string text;
    };
    // A press of the key symbol. Modifier keys leave a sequence as it is (and come back plain).
    Result press(std::uint32_t keySym);
    // BackSpace inside a sequence takes back its last key and types nothing; true while keys of it remain.
    bool eraseLast();
    // Forgets a sequence under way.
    void reset();
    bool composing() const;

private:
    KeyCompose(xkb_context* context, xkb_compose_table* table);
    xkb_context* context_;
    xkb_compose_table* table_;
    xkb_compose_state* state_;
    std::vector<std::uint32_t> sequence_;
};

} // namespace quillory::x11
