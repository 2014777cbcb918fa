#include "ui/main/KeystrokePillView.h"

#include "input/KeystrokeSystemEvent.h"
#include "input/SystemEvent.h"
#include "model/KeyboardKey.h"
#include "model/Modifier.h"
#include "platform/EventTapHost.h"

#include <utility>

namespace quillory {

std::string keyDisplayText(KeyboardKey key) { return capitalizedWords(displayName(key, false)); }

std::string displayText(const Keystroke& keystroke) {
    return displayString(keystroke.key, keystroke.modifiers) + keyDisplayText(keystroke.key);
}

std::string modifiersDisplayText(const ModifierSet& modifiers) { return displayString(std::nullopt, modifiers); }

namespace {

bool showsTheSame(const KeystrokePillView::Inputs& a, const KeystrokePillView::Inputs& b) {
    return a.keystroke == b.keystroke && a.emptyText == b.emptyText &&
           a.recordingInstructionsText == b.recordingInstructionsText && a.shouldHideKey == b.shouldHideKey &&
           a.allowsUnmodified == b.allowsUnmodified && a.allowsEscape == b.allowsEscape;
}

// The chord this desktop pastes with (⌃V here, ⌘V where Command pastes), as a hotkey.
Keystroke pasteKeystroke(const platform::KeyboardLayout& layout) {
    const auto chord = layout.clipboardChords().paste;
    return Keystroke{keyboardKeyFromRawValue(chord.keyName).value_or(KeyboardKey::v),
                     modifiersFromEventFlags(chord.modifierFlags)};
}

} // namespace

KeystrokePillView::KeystrokePillView(SystemEventListener& listener, const platform::KeyboardLayout& layout, Inputs inputs,
                       std::function<void()> setNeedsRender)
    : listener_(listener), layout_(layout), inputs_(std::move(inputs)) {
    state_->redraw = std::move(setNeedsRender);
    state_->pill = this;
}

KeystrokePillView::~KeystrokePillView() {
    state_->redraw = nullptr;
    state_->pill = nullptr;
    endCapture();
}

void KeystrokePillView::update(Inputs inputs) {
    const bool same = showsTheSame(inputs_, inputs);
    inputs_ = std::move(inputs);
    if (!same) endCapture();
}

void KeystrokePillView::redraw() const {
    if (auto redraw = state_->redraw) redraw();
}

void KeystrokePillView::stopEditing(State& state) {
    state.currentModifiers.clear();
    state.isEditing = false;
    // The remover acts once, and only while its callback is still the current one.
    if (auto remove = state.removeExclusiveCallback) remove();
}

void KeystrokePillView::endCapture() {
    if (!state_->isEditing) return;
    stopEditing(*state_);
    redraw();
}

void KeystrokePillView::toggleEditing() {
    if (state_->isEditing) {
        const auto keystroke = inputs_.keystroke;
        auto onChange = inputs_.onChange;
        stopEditing(*state_);
        redraw();
        if (onChange) onChange(keystroke);
        return;
    }
    state_->isEditing = true;
    std::weak_ptr<State> weakState = state_;
    const platform::KeyboardLayout* layout = &layout_;
    Inputs captured = inputs_;
    state_->removeExclusiveCallback = listener_.setExclusiveCallback(
        [weakState, layout, captured](const ExclusiveCallbackMessage& message) {
            auto state = weakState.lock();
            if (!state) return EventConsumptionStatus::unconsumed;
            return handleExclusiveEvent(*state, captured, *layout, message);
        });
    redraw();
}

EventConsumptionStatus KeystrokePillView::handleExclusiveEvent(State& state, const Inputs& captured,
                                                        const platform::KeyboardLayout& layout,
                                                        const ExclusiveCallbackMessage& message) {
    if (!state.isEditing) return EventConsumptionStatus::unconsumed;
    const auto finish = [&](std::optional<Keystroke> outcome) {
        stopEditing(state);
        if (auto redraw = state.redraw) redraw();
        if (captured.onChange) captured.onChange(std::move(outcome));
        return EventConsumptionStatus::consumed;
    };
    if (std::holds_alternative<ListenerTerminated>(message)) {
        state.currentModifiers.clear();
        state.isEditing = false;
        if (auto redraw = state.redraw) redraw();
        return EventConsumptionStatus::unconsumed;
    }
    const auto& record = std::get<std::shared_ptr<SystemEvent>>(message);
    if (!record) return EventConsumptionStatus::unconsumed;
    if (const auto* key = dynamic_cast<const KeystrokeSystemEvent*>(record.get())) {
        if (key->eventType != platform::EventType::keyDown) return EventConsumptionStatus::unconsumed;
        const bool unmodified = state.currentModifiers.empty();
        if (key->key == KeyboardKey::escape && unmodified && !captured.allowsEscape) return finish(std::nullopt);
        if (unmodified && !captured.allowsUnmodified) return EventConsumptionStatus::unconsumed;
        return finish(Keystroke{key->key, state.currentModifiers});
    }
    if (dynamic_cast<const PasteSystemEvent*>(record.get())) return finish(pasteKeystroke(layout));
    if (const auto* flags = dynamic_cast<const ModifiersChangedSystemEvent*>(record.get())) {
        state.currentModifiers = flags->activeModifiers;
        if (auto redraw = state.redraw) redraw();
        return EventConsumptionStatus::unconsumed;
    }
    return EventConsumptionStatus::unconsumed;
}

std::string KeystrokePillView::text() const {
    if (state_->isEditing && !state_->currentModifiers.empty()) return modifiersDisplayText(state_->currentModifiers);
    if (state_->isEditing) return inputs_.recordingInstructionsText;
    if (inputs_.keystroke && inputs_.shouldHideKey) return modifiersDisplayText(inputs_.keystroke->modifiers);
    if (inputs_.keystroke) return displayText(*inputs_.keystroke);
    return inputs_.emptyText;
}

platform::ViewNode KeystrokePillView::render(std::string id) const {
    const bool editing = state_->isEditing;
    const bool hovering = state_->isHovering;
    platform::ColorName textColor, borderColor;
    if (editing) {
        textColor = state_->currentModifiers.empty() ? "secondaryText" : "primaryText";
        borderColor = "midlight";
    } else if (inputs_.keystroke) {
        textColor = borderColor = hovering ? "secondaryText" : "primaryText";
    } else {
        textColor = borderColor = hovering ? "primaryText" : "secondaryText";
    }

    platform::ViewNode node;
    node.kind = platform::ViewKind::button;
    node.id = std::move(id);
    auto& a = node.attrs;
    a.text = text();
    a.font = platform::FontSpec{"Helvetica Neue", 12};
    a.foreground = textColor;
    a.borderColor = borderColor;
    a.borderWidth = editing ? 3 : 1;
    a.cornerRadius = 5;
    // No padding above and below: the fixed height centres the text, and a toolkit that puts padding inside the
    // border would grow the pill past its 21 points (and the header with it, in every state of the pill).
    a.padding = {0, 12, 0, 12};
    a.buttonStyle = platform::ButtonStyle::plain;
    a.frame.height = 21;
    if (editing) a.frame.minWidth = 125;
    else if (!inputs_.keystroke) a.frame.minWidth = 75;

    // Through the shared state, never the pill itself: the node's handlers may outlive it.
    const auto withPill = [weak = std::weak_ptr<State>(state_)](auto act) {
        return [weak, act] {
            if (auto state = weak.lock(); state && state->pill) act(*state->pill);
        };
    };
    node.on.tap = withPill([](KeystrokePillView& pill) { pill.toggleEditing(); });
    node.on.hover = [weak = std::weak_ptr<State>(state_)](bool inside) {
        auto state = weak.lock();
        if (!state || !state->pill || state->isHovering == inside) return;
        state->isHovering = inside;
        state->pill->redraw();
    };
    node.on.appear = withPill([](KeystrokePillView& pill) {
        if (pill.inputs_.startsInEditMode) pill.toggleEditing();
    });
    node.on.disappear = withPill([](KeystrokePillView& pill) { pill.endCapture(); });
    return node;
}

} // namespace quillory
