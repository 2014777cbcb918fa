#pragma once

#include "input/SystemEventListener.h"
#include "model/Keystroke.h"
#include "platform/KeyboardLayout.h"
#include "platform/ViewTree.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quillory {

// A key's name as hotkeys show it: the space bar "Space", each word capitalised ("Page Up", "Return").
std::string keyDisplayText(KeyboardKey key);
// The hotkey text: modifier symbols in display order, then the key's name, without separator ("⌥⌘R").
std::string displayText(const Keystroke& keystroke);
// The symbols of modifiers held without a key (Fn kept).
std::string modifiersDisplayText(const ModifierSet& modifiers);

// The control that sets a hotkey: it shows one and, once clicked, takes the next key press made anywhere as the
// new one through the listener's exclusive callback. It owns no hotkey: the owner hears the outcome through
// onChange and draws the pill again with it.
class KeystrokePillView {
public:
    struct Inputs {
        std::optional<Keystroke> keystroke;
        std::string emptyText;
        std::string recordingInstructionsText;
        bool allowsUnmodified = false;
        // Escape alone is a hotkey like any other key instead of clearing it.
        bool allowsEscape = false;
        bool startsInEditMode = false;
        // Only the modifier symbols, never the key.
        bool shouldHideKey = false;
        std::function<void(std::optional<Keystroke>)> onChange;
    };

    // `setNeedsRender` asks the owner's host for a new render after the pill's own state changed.
    KeystrokePillView(SystemEventListener& listener, const platform::KeyboardLayout& layout, Inputs inputs,
               std::function<void()> setNeedsRender);
    // A capture ends with its pill.
    ~KeystrokePillView();
    KeystrokePillView(const KeystrokePillView&) = delete;
    KeystrokePillView& operator=(const KeystrokePillView&) = delete;

    // New inputs from the owner. When they change what the pill shows, a capture under way ends without a report.
    void update(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }

    // Starts a capture, or ends one reporting the unchanged keystroke.
    void toggleEditing();
    // Ends a capture without a report (the pill went away, a recording or a run started).
    void endCapture();
    bool isEditing() const { return state_->isEditing; }
    const ModifierSet& currentModifiers() const { return state_->currentModifiers; }

    std::string text() const;
    // A borderless button with the id given; taps toggle, appearing with startsInEditMode starts a capture and
    // disappearing ends one.
    platform::ViewNode render(std::string id = "hotkeyPill") const;

private:
    struct State {
        bool isEditing = false;
        ModifierSet currentModifiers;
        EventCallbackRemover removeExclusiveCallback;
        bool isHovering = false;
        // The owner's render request; cleared when the pill goes.
        std::function<void()> redraw;
        // The pill while it lives: a rendered node's handlers may be called after the pill went (a node that
        // disappears with it).
        KeystrokePillView* pill = nullptr;
    };

    static void stopEditing(State& state);
    static EventConsumptionStatus handleExclusiveEvent(State& state, const Inputs& captured,
                                                       const platform::KeyboardLayout& layout,
                                                       const ExclusiveCallbackMessage& message);
    void redraw() const;

    SystemEventListener& listener_;
    const platform::KeyboardLayout& layout_;
    Inputs inputs_;
    // Shared with the installed handler, which must see and change the pill's live state.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace quillory
