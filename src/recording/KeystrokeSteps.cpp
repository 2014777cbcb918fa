// Stage 10 for key presses: typed text that grows and shrinks, and keystroke steps.

#include "actions/SystemKeystrokeAction.h"
#include "actions/BrowserKeystrokeAction.h"
#include "actions/TypedTextAction.h"
#include "actions/BrowserTypedTextAction.h"
#include "browser/BrowserKeystrokeEvent.h"
#include "core/Text.h"
#include "input/KeystrokeSystemEvent.h"
#include "input/SystemEvent.h"
#include "model/LogSink.h"
#include "platform/EventTapHost.h"
#include "recording/EventReducer.h"

#include <algorithm>

namespace quillory::EventReducer {

namespace {

std::string typingText(KeyboardKey key) {
    return displayName(key, true);
}

// With Shift the key's shifted character, except that the space bar types its space.
std::string shiftedTypingText(KeyboardKey key, const Services& services) {
    if (key == KeyboardKey::space) return typingText(key);
    return shiftedCharacter(key, services.keyboardLayout).value_or(typingText(key));
}

bool isPrintable(std::string_view text) {
    return !text.empty() && std::ranges::none_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::optional<std::string> systemTypedText(const KeystrokeSystemEvent& event, const Services& services) {
    const ModifierSet& m = event.activeModifiers;
    // What the layout typed, when the press says: a key of another layout's place (the "ü" key) or its AltGr level
    // types what it typed, not the character of the key the program names it by.
    const bool typing = m.empty() || m == ModifierSet{Modifier::capsLock} || m == ModifierSet{Modifier::shift} ||
                        m == ModifierSet{Modifier::shift, Modifier::capsLock};
    if (typing && isPrintable(event.characters) && (isTextKey(event.key) || event.key == KeyboardKey::section))
        return event.characters;
    if (!isTextKey(event.key)) return std::nullopt;
    if (m.empty()) return typingText(event.key);
    if (m == ModifierSet{Modifier::capsLock}) return text::uppercased(typingText(event.key));
    if (m == ModifierSet{Modifier::shift} || m == ModifierSet{Modifier::shift, Modifier::capsLock})
        return shiftedTypingText(event.key, services);
    return std::nullopt;
}

template <class TypedText> TypedText* lastTypedText(ActionList& output) {
    return output.empty() ? nullptr : dynamic_cast<TypedText*>(output.back().get());
}

// Takes back the last typed character; false when there is none to take back, so the key becomes a step.
template <class TypedText> bool deleteLastCharacter(ActionList& output) {
    auto* typed = lastTypedText<TypedText>(output);
    if (!typed || typed->keyStrings().empty()) return false;
    if (typed->keyStrings().size() == 1)
        output.pop_back();
    else
        typed->removeLastKeyString();
    return true;
}

template <class TypedText> bool appendToLastTypedText(ActionList& output, const std::string& text) {
    auto* typed = lastTypedText<TypedText>(output);
    if (!typed) return false;
    typed->appendKeyString(text);
    return true;
}

// The focused element of a key press; none, after one log line, when its identifying type is unknown.
std::optional<BrowserElementHandlePtr> keystrokeHandle(const BrowserKeystrokeEvent& event, const Services& services) {
    auto identifying = identifyingNodeType(event.identifyingNodeTypeString, event.identifyingNodeHandle, services);
    if (!identifying) return std::nullopt;
    return BrowserElementHandle::make({
        .nodeName = event.nodeName,
        .textContent = event.textContent,
        .userVisibleTextContent = std::nullopt,
        .placeholder = event.placeholder,
        .type = event.type,
        .href = event.href,
        .value = std::nullopt,
        .name = std::nullopt,
        .ariaLabel = std::nullopt,
        .identifyingNodeType = std::move(*identifying),
        .parentStructure = nullptr,
        .grandparentStructure = nullptr,
        .nodeAdditionTriggeringActionID = std::nullopt,
        .pageAreaPortion = event.pageAreaPortion.value_or(0),
        .uniqueRole = event.uniqueRole,
        .uniqueClasses = event.uniqueClasses,
    });
}

} // namespace

std::optional<std::optional<IdentifyingNodeType>> identifyingNodeType(const std::optional<std::string>& typeString,
                                                                      const BrowserElementHandlePtr& handle,
                                                                      const Services& services) {
    if (!typeString || !handle) return std::optional<IdentifyingNodeType>();
    auto type = IdentifyingNodeType::make(*typeString, handle);
    if (!type) {
        services.log.log("Unrecognized identifying node type: " + *typeString, false);
        return std::nullopt;
    }
    return type;
}

void systemKeystrokeAction(const KeystrokeSystemEvent& event, std::uint64_t wait, ActionFromEventContext& context) {
    if (event.eventType != platform::EventType::keyDown) return;
    auto app = event.accessibilityData.app();
    if (!app) return;
    if (auto text = systemTypedText(event, context.services)) {
        if (!appendToLastTypedText<TypedTextAction>(context.output, *text))
            context.output.push_back(
                std::make_shared<TypedTextAction>(std::vector{*text}, wait, std::move(app), std::nullopt));
        return;
    }
    if (event.activeModifiers.empty() && event.key == KeyboardKey::deleteKey &&
        deleteLastCharacter<TypedTextAction>(context.output))
        return;
    context.output.push_back(std::make_shared<SystemKeystrokeAction>(event.key, event.activeModifiers,
                                                                     event.heldModifiers, wait, std::move(app),
                                                                     std::nullopt));
}

void browserKeystrokeAction(const BrowserKeystrokeEvent& event, std::uint64_t wait, ActionFromEventContext& context) {
    if (event.keystrokeType == BrowserKeystrokeType::keyUp) return;
    const Services& services = context.services;
    const ModifierSet& m = event.activeModifiers;
    const auto key = event.key(services.keyboardLayout, services.shiftedCharacters);
    const bool typing = m.empty() || m == ModifierSet{Modifier::shift};
    const bool isFirefox = event.supportedBrowser() == ExtensionSupportedBrowser::firefox;

    std::optional<std::string> text;
    if (typing && key && isTextKey(*key))
        text = m.empty() ? typingText(*key) : shiftedTypingText(*key, services);
    else if (typing && !key && text::graphemeCount(event.keyString) == 1)
        // A character the layout has no key for still types itself.
        text = event.keyString;
    if (text) {
        if (appendToLastTypedText<BrowserTypedTextAction>(context.output, *text)) return;
        context.appendPageLoadWait(event.browserTabInfo.id, isFirefox, wait);
        auto handle = keystrokeHandle(event, services);
        if (!handle) return;
        auto step = std::make_shared<BrowserTypedTextAction>(event.supportedBrowser(), event.browserTabInfo.url,
                                                             event.browserTabInfo.favIconUrl, std::vector{*text},
                                                             std::move(*handle), wait);
        context.stepIDs[event.eventID] = step->id();
        context.output.push_back(std::move(step));
        return;
    }
    if (m.empty() && event.keyString == "delete" && deleteLastCharacter<BrowserTypedTextAction>(context.output)) return;
    if (!key) {
        services.log.log("Unknown browser key ignored", false);
        return;
    }
    context.appendPageLoadWait(event.browserTabInfo.id, isFirefox, wait);
    auto handle = keystrokeHandle(event, services);
    if (!handle) return;
    auto step = std::make_shared<BrowserKeystrokeAction>(event.supportedBrowser(), event.browserTabInfo.url,
                                                         event.browserTabInfo.favIconUrl, *key, m,
                                                         std::move(*handle), wait);
    context.stepIDs[event.eventID] = step->id();
    context.output.push_back(std::move(step));
}

} // namespace quillory::EventReducer
