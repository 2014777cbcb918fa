#include "runner/MacroRunner.h"

#include "actions/SystemKeystrokeAction.h"
#include "actions/BrowserKeystrokeAction.h"
#include "actions/SystemClickAction.h"
#include "actions/TypedTextAction.h"
#include "actions/BrowserTypedTextAction.h"
#include "core/Text.h"

#include <algorithm>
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

SynthesizedEvents keystrokeEvents(std::uint16_t keyCode, const ModifierSet& keyDownModifiers, const ModifierSet& keyUpModifiers) {
    platform::SynthEvent down{.type = platform::SynthType::keyDown, .keyCode = keyCode, .flags = 0};
    platform::SynthEvent up{.type = platform::SynthType::keyUp, .keyCode = keyCode, .flags = 0};
    addModifierFlags(keyDownModifiers, down);
    addModifierFlags(keyUpModifiers, up);
    return {down, up};
}

namespace {

// A key event carries a base and at most 30 marks (Unicode's stream-safe limit): a longer cluster, which no
// writing system needs, goes on in following key events of as many code points, so that no one event can hold
// the run up for long.
constexpr std::size_t codePointsPerKeyEvent = 31;

bool startsCodePoint(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// The texts a character is typed in, each at most `codePointsPerKeyEvent` code points; cut at fixed counts, so a
// cluster read in parts cuts where the whole would.
std::vector<std::string_view> keyEventTexts(std::string_view character) {
    std::vector<std::string_view> texts;
    std::size_t start = 0, count = 0;
    for (std::size_t i = 0; i < character.size(); ++i) {
        if (!startsCodePoint(character[i])) continue;
        if (count == codePointsPerKeyEvent) {
            texts.push_back(character.substr(start, i - start));
            start = i;
            count = 0;
        }
        ++count;
    }
    if (start < character.size()) texts.push_back(character.substr(start));
    return texts;
}

bool isWholeKeyEventText(std::string_view text) {
    return static_cast<std::size_t>(std::ranges::count_if(text, startsCodePoint)) == codePointsPerKeyEvent;
}

void appendKeyPair(SynthesizedEvents& events, std::string_view text) {
    // Key code 3 carries any character: the text rides in the event, so no layout lookup is needed.
    constexpr std::uint16_t carrierKeyCode = 3;
    auto units = text::toUtf16(text);
    events.push_back({.type = platform::SynthType::keyDown, .keyCode = carrierKeyCode, .unicode = units, .flags = 0});
    events.push_back({.type = platform::SynthType::keyUp, .keyCode = carrierKeyCode, .unicode = std::move(units), .flags = 0});
}

void appendCharacterEvents(SynthesizedEvents& events, std::string_view character) {
    for (auto text : keyEventTexts(character)) appendKeyPair(events, text);
}

} // namespace

SynthesizedEvents typedTextEvents(std::string_view text) {
    SynthesizedEvents events;
    for (auto& character : text::graphemes(text)) appendCharacterEvents(events, character);
    return events;
}

namespace {

// Between two chunks an abort stops the posting: at 2 ms apart a chunk of text is some 130 ms of typing.
constexpr std::size_t eventsPerChunk = 64;
constexpr std::size_t charactersPerChunk = eventsPerChunk / 2;
// A window this long holds a chunk's worth of whole key events whatever the text: no cluster makes it grow further.
constexpr std::size_t longestWindow = charactersPerChunk * codePointsPerKeyEvent * 4 + 16;

bool pressesSomethingDown(platform::SynthType type) {
    using enum platform::SynthType;
    return type == keyDown || type == leftDown || type == rightDown || type == otherDown;
}

// The characters of a text given in pieces, a chunk at a time, without ever joining the pieces. The pieces are
// read afresh for every chunk, so nothing points into a text that changed meanwhile.
class TypedTextChunks {
public:
    using Pieces = std::function<const std::vector<std::string>&()>;
    explicit TypedTextChunks(Pieces pieces) : pieces_(std::move(pieces)) {}

    SynthesizedEvents next() {
        for (std::size_t bytes = charactersPerChunk + 16;; bytes = std::min(bytes * 2, longestWindow)) {
            auto [window, reachesEnd] = windowOf(bytes);
            if (window.empty()) return {};
            auto characters = text::graphemes(window);
            std::size_t total = 0;
            for (auto& character : characters) total += character.size();
            // A repaired window no longer maps byte for byte onto the text: it is taken whole.
            const bool exact = total == window.size();
            // The window's last character may go on past it, unless the window reaches the end of the text: of that
            // one only the key events already full are certain.
            const bool lastMayGoOn = exact && !reachesEnd;
            std::vector<std::string_view> texts;
            std::size_t certain = 0;
            for (std::size_t i = 0; i < characters.size(); ++i) {
                for (auto text : keyEventTexts(characters[i])) {
                    texts.push_back(text);
                    if (!lastMayGoOn || i + 1 < characters.size() || isWholeKeyEventText(text)) certain = texts.size();
                }
            }
            std::size_t take = exact ? std::min(certain, charactersPerChunk) : texts.size();
            if (take == 0) {
                if (bytes < longestWindow) continue;
                take = texts.size();
            }
            SynthesizedEvents events;
            std::size_t used = 0;
            for (std::size_t i = 0; i < take; ++i) {
                used += texts[i].size();
                appendKeyPair(events, texts[i]);
            }
            advance(exact ? used : window.size());
            return events;
        }
    }

private:
    // Up to `bytes` bytes from the cursor on, never ending inside a UTF-8 sequence when more text follows.
    std::pair<std::string, bool> windowOf(std::size_t bytes) {
        const auto& pieces = pieces_();
        std::string window;
        std::size_t piece = piece_, offset = offset_;
        while (piece < pieces.size() && window.size() < bytes) {
            const auto& text = pieces[piece];
            if (offset >= text.size()) {
                ++piece;
                offset = 0;
                continue;
            }
            const auto n = std::min(bytes - window.size(), text.size() - offset);
            window.append(text, offset, n);
            offset += n;
        }
        while (piece < pieces.size() && offset >= pieces[piece].size()) {
            ++piece;
            offset = 0;
        }
        const bool reachesEnd = piece >= pieces.size();
        if (!reachesEnd) {
            std::size_t end = window.size();
            for (int back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(window[end - 1]) & 0xC0) == 0x80; ++back)
                --end;
            if (end > 0 && static_cast<unsigned char>(window[end - 1]) >= 0xC0) --end;
            if (end > 0) window.resize(end);
        }
        return {std::move(window), reachesEnd};
    }

    void advance(std::size_t bytes) {
        const auto& pieces = pieces_();
        while (bytes > 0 && piece_ < pieces.size()) {
            const auto left = pieces[piece_].size() > offset_ ? pieces[piece_].size() - offset_ : 0;
            if (bytes < left) {
                offset_ += bytes;
                return;
            }
            bytes -= left;
            ++piece_;
            offset_ = 0;
        }
    }

    Pieces pieces_;
    std::size_t piece_ = 0, offset_ = 0;
};

} // namespace

struct MacroRunner::Posting {
    std::function<SynthesizedEvents()> nextChunk;
    SynthesizedEvents chunk;
    std::size_t next = 0;
    Duration delay{};
    std::uint64_t generation = 0;
    bool started = false;
    // Keys and buttons pressed and not yet released, and whether modifiers are held by flags.
    std::int64_t pressed = 0;
    bool flagsHeld = false;
    Resolver<void> resolver;
};

namespace {

bool releasesSomething(platform::SynthType type) {
    using enum platform::SynthType;
    return type == keyUp || type == leftUp || type == rightUp || type == otherUp;
}

} // namespace

bool MacroRunner::interruptPending() const {
    return services_.interruptRequested && services_.interruptRequested();
}

void MacroRunner::postNextChunk(const std::shared_ptr<Posting>& posting) {
    // Wherever nothing is held down, an abort, or a newer run, stops the posting.
    const bool nothingHeld = posting->pressed <= 0 && !posting->flagsHeld;
    if (posting->started && nothingHeld) {
        if (isAborted || posting->generation != runGeneration_) {
            posting->resolver.reject(Failure::of(MacroAbortedError{}));
            return;
        }
        // An interrupt from outside the loop turns into an abort on one of the loop's next turns: nothing more is
        // typed meanwhile.
        if (interruptPending()) {
            services_.mainQueue.postAfter(posting->delay, [this, posting] { postNextChunk(posting); });
            return;
        }
    }
    if (posting->next == posting->chunk.size()) {
        posting->chunk = posting->nextChunk();
        posting->next = 0;
        posting->started = true;
        if (posting->chunk.empty()) {
            posting->resolver.fulfill();
            return;
        }
    }
    const auto& event = posting->chunk[posting->next++];
    services_.eventPoster.post(event, [this] { return interruptPending(); });
    if (pressesSomethingDown(event.type)) ++posting->pressed;
    if (releasesSomething(event.type)) --posting->pressed;
    if (event.type == platform::SynthType::flagsChanged) posting->flagsHeld = event.flags != 0;
    // On the main queue itself rather than the run's, so that the posting, once begun, reaches a point where
    // nothing is held down.
    services_.mainQueue.postAfter(posting->delay, [this, posting] { postNextChunk(posting); });
}

Promise<void> MacroRunner::startPosting(std::function<SynthesizedEvents()> nextChunk, std::int64_t delayMilliseconds) {
    auto [promise, resolver] = Promise<void>::pending();
    auto posting = std::make_shared<Posting>(Posting{.nextChunk = std::move(nextChunk),
                                                     .delay = std::chrono::milliseconds(std::max<std::int64_t>(delayMilliseconds, 0)),
                                                     .generation = runGeneration_,
                                                     .resolver = resolver});
    postNextChunk(posting);
    return promise;
}

Promise<void> MacroRunner::postEvents(SynthesizedEvents events, std::int64_t delayMilliseconds) {
    if (events.empty()) return Promise<void>::fulfilled();
    if (auto outside = clickOutsideEveryScreen(events)) return Promise<void>::rejected(std::move(*outside));
    auto list = std::make_shared<SynthesizedEvents>(std::move(events));
    return startPosting(
        [list, at = std::size_t{0}]() mutable {
            SynthesizedEvents chunk;
            while (at < list->size()) {
                chunk.push_back((*list)[at++]);
                if (chunk.size() >= eventsPerChunk && !pressesSomethingDown(chunk.back().type)) break;
            }
            return chunk;
        },
        delayMilliseconds);
}

Promise<void> MacroRunner::postTypedText(std::shared_ptr<const std::vector<std::string>> pieces, std::int64_t delayMilliseconds) {
    return postTypedText([pieces]() -> const std::vector<std::string>& { return *pieces; }, delayMilliseconds);
}

Promise<void> MacroRunner::postTypedText(std::function<const std::vector<std::string>&()> pieces,
                                         std::int64_t delayMilliseconds) {
    auto chunks = std::make_shared<TypedTextChunks>(std::move(pieces));
    return startPosting([chunks] { return chunks->next(); }, delayMilliseconds);
}

Promise<SynthesizedEvents> MacroRunner::eventsForAction(const std::shared_ptr<Action>& action) {
    auto keyEvents = [this](KeyboardKey key, const ModifierSet& down, const ModifierSet& up) -> Promise<SynthesizedEvents> {
        auto code = services_.keyboardLayout.codeForKeyName(rawValue(key));
        // A key the layout does not have would type something else: better to stop than guess.
        if (!code)
            return Promise<SynthesizedEvents>::rejected(
                Failure::of(UnresolvableError{localized("the key isn't on the current keyboard layout."), false}));
        return Promise<SynthesizedEvents>::fulfilled(keystrokeEvents(*code, down, up));
    };
    switch (action->actionType()) {
    case ActionType::typedText: {
        auto& step = dynamic_cast<const TypedTextAction&>(*action);
        std::string text;
        for (auto& piece : step.keyStrings()) text += piece;
        return Promise<SynthesizedEvents>::fulfilled(typedTextEvents(text));
    }
    case ActionType::systemKeystroke: {
        auto& step = dynamic_cast<const SystemKeystrokeAction&>(*action);
        return keyEvents(step.key(), step.activeModifiers(), step.heldModifiers());
    }
    case ActionType::browserTypedText: {
        auto& step = dynamic_cast<BrowserTypedTextAction&>(*action);
        auto text = step.resolvedText();
        step.recordFixtureDataUse();
        return Promise<SynthesizedEvents>::fulfilled(typedTextEvents(text));
    }
    case ActionType::browserKeystroke: {
        auto& step = dynamic_cast<const BrowserKeystrokeAction&>(*action);
        return keyEvents(step.key(), step.activeModifiers(), {});
    }
    case ActionType::systemClick: return clickEvents(std::dynamic_pointer_cast<SystemClickAction>(action));
    default: return Promise<SynthesizedEvents>::fulfilled({});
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
