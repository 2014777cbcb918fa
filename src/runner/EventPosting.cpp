#include "runner/MacroRunner.h"

#include "actions/KeystrokeActions.h"
#include "actions/SystemClickAction.h"
#include "actions/TypedTextActions.h"
#include "core/Text.h"

#include <numeric>

namespace quillory {

using namespace std::chrono_literals;

std::uint64_t modifierEventFlags(Modifier modifier) {
    switch (modifier) {
    case Modifier::capsLock: return 0x10000;
    case Modifier::shift: return 0x20000;
    case Modifier::control: return 0x40000;
    case Modifier::alt: return 0x80000;
    case Modifier::command: return 0x100000;
    case Modifier::fn: return 0x800000;
    case Modifier::bothShifts: return 0x20006;
    case Modifier::bothControls: return 0x42001;
    case Modifier::bothAlts: return 0x80060;
    case Modifier::bothCommands: return 0x100018;
    }
    return 0;
}

std::uint64_t modifierEventFlags(const ModifierSet& modifiers) {
    return std::accumulate(modifiers.begin(), modifiers.end(), std::uint64_t{0},
                           [](std::uint64_t flags, Modifier m) { return flags | modifierEventFlags(m); });
}

void addModifierFlags(const ModifierSet& modifiers, platform::SynthEvent& event) {
    event.flags |= modifierEventFlags(modifiers);
}

EventList keystrokeEvents(std::uint16_t keyCode, const ModifierSet& keyDownModifiers, const ModifierSet& keyUpModifiers) {
    platform::SynthEvent down{.type = platform::SynthType::keyDown, .keyCode = keyCode, .flags = 0};
    platform::SynthEvent up{.type = platform::SynthType::keyUp, .keyCode = keyCode, .flags = 0};
    addModifierFlags(keyDownModifiers, down);
    addModifierFlags(keyUpModifiers, up);
    return {down, up};
}

EventList typedTextEvents(std::string_view text) {
    // Key code 3 carries any character: the text rides in the event, so no layout lookup is needed.
    constexpr std::uint16_t carrierKeyCode = 3;
    EventList events;
    for (auto& character : text::graphemes(text)) {
        auto units = text::toUtf16(character);
        events.push_back({.type = platform::SynthType::keyDown, .keyCode = carrierKeyCode, .unicode = units, .flags = 0});
        events.push_back({.type = platform::SynthType::keyUp, .keyCode = carrierKeyCode, .unicode = units, .flags = 0});
    }
    return events;
}

namespace {

struct Posting {
    EventList events;
    std::size_t next = 0;
    Duration delay{};
    Resolver<void> resolver;
};

void postNext(platform::EventPoster& poster, Queue& main, const std::shared_ptr<Posting>& posting) {
    if (posting->next == posting->events.size()) {
        posting->resolver.fulfill();
        return;
    }
    poster.post(posting->events[posting->next++]);
    main.postAfter(posting->delay, [&poster, &main, posting] { postNext(poster, main, posting); });
}

} // namespace

Promise<void> MacroRunner::postEvents(EventList events, std::int64_t delayMilliseconds) {
    if (events.empty()) return Promise<void>::fulfilled();
    auto [promise, resolver] = Promise<void>::pending();
    auto posting = std::make_shared<Posting>(
        Posting{std::move(events), 0, std::chrono::milliseconds(std::max<std::int64_t>(delayMilliseconds, 0)), resolver});
    postNext(services_.eventPoster, main_, posting);
    return promise;
}

Promise<EventList> MacroRunner::eventsForAction(const std::shared_ptr<Action>& action) {
    auto keyEvents = [this](KeyboardKey key, const ModifierSet& down, const ModifierSet& up) -> Promise<EventList> {
        auto code = services_.keyboardLayout.codeForKeyName(rawValue(key));
        // A key the layout does not have would type something else: better to stop than guess.
        if (!code)
            return Promise<EventList>::rejected(
                Failure::of(UnresolvableError{localized("the key isn't on the current keyboard layout."), false}));
        return Promise<EventList>::fulfilled(keystrokeEvents(*code, down, up));
    };
    switch (action->actionType()) {
    case ActionType::typedText: {
        auto& step = dynamic_cast<const TypedTextAction&>(*action);
        std::string text;
        for (auto& piece : step.keyStrings()) text += piece;
        return Promise<EventList>::fulfilled(typedTextEvents(text));
    }
    case ActionType::systemKeystroke: {
        auto& step = dynamic_cast<const SystemKeystrokeAction&>(*action);
        return keyEvents(step.key(), step.activeModifiers(), step.heldModifiers());
    }
    case ActionType::browserTypedText: {
        auto& step = dynamic_cast<BrowserTypedTextAction&>(*action);
        auto text = step.resolvedText();
        step.recordFixtureDataUse();
        return Promise<EventList>::fulfilled(typedTextEvents(text));
    }
    case ActionType::browserKeystroke: {
        auto& step = dynamic_cast<const BrowserKeystrokeAction&>(*action);
        return keyEvents(step.key(), step.activeModifiers(), {});
    }
    case ActionType::systemClick: return clickEvents(std::dynamic_pointer_cast<SystemClickAction>(action));
    default: return Promise<EventList>::fulfilled({});
    }
}

Promise<void> MacroRunner::waitAfterCopyKeystroke(const Action& action) {
    auto* keystroke = dynamic_cast<const KeystrokeAction*>(&action);
    const auto copy = services_.keyboardLayout.clipboardChords().copy;
    if (keystroke && rawValue(keystroke->key()) == copy.keyName &&
        keystroke->activeModifiers() == modifiersFromEventFlags(copy.modifierFlags))
        return pause(100ms);
    return Promise<void>::fulfilled();
}

} // namespace quillory
