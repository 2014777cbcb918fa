#include "actions/ActionStepFactory.h"

#include "actions/BrowserClickAction.h"
#include "actions/ExecuteQuilloryMacroAction.h"
#include "actions/InsertDateAction.h"
#include "actions/SystemKeystrokeAction.h"
#include "actions/BrowserKeystrokeAction.h"
#include "actions/NewTabNavigationAction.h"
#include "actions/PasteAction.h"
#include "actions/ExecuteAppleScriptAction.h"
#include "actions/ExecuteAppleShortcutAction.h"
#include "actions/SystemClickAction.h"
#include "actions/TypedTextAction.h"
#include "actions/BrowserTypedTextAction.h"
#include "actions/UrlCodec.h"
#include "actions/ManualWaitAction.h"
#include "actions/CyborgWaitAction.h"
#include "core/UniqueID.h"
#include "platform/EventTapHost.h"

namespace quillory {
namespace {

// The default key of a new key step and the space bar, by their places in the key order.
constexpr std::size_t newKeystrokeKeyIndex = 8;
constexpr std::size_t spaceKeyIndex = 67;

KeyboardKey keyAt(std::size_t index) { return keyboardKeyAt(index).value_or(KeyboardKey::space); }

std::uint32_t mouseDownEventType(std::uint32_t buttonNumber) {
    if (buttonNumber == 0) return platform::EventType::leftMouseDown;
    if (buttonNumber == 1) return platform::EventType::rightMouseDown;
    return platform::EventType::otherMouseDown;
}

DateFormat newInsertDateFormat() {
    return DateFormat{{DateFormatPart::dateField(DateFormatField::monthNumber), DateFormatPart::rawString("-"),
                       DateFormatPart::dateField(DateFormatField::day), DateFormatPart::rawString("-"),
                       DateFormatPart::dateField(DateFormatField::year)}};
}

std::shared_ptr<SystemClickAction> newClick(std::uint32_t eventType, std::int64_t clickCount, std::uint32_t button,
                                            ModifierSet modifiers, Point screenPoint, Point windowPoint,
                                            std::optional<AccessibilityApp> app,
                                            std::optional<AccessibilityWindow> window, std::uint64_t waitTime) {
    return std::make_shared<SystemClickAction>(eventType, clickCount, button, ClickTargetStrategy::windowRelative(),
                                               std::nullopt, std::vector<NeighboringElement>{}, std::move(modifiers),
                                               screenPoint, windowPoint, std::move(app), std::move(window), false,
                                               waitTime, std::nullopt);
}

} // namespace

std::shared_ptr<Action> ActionStepFactory::newAction(NewActionType type, std::uint64_t waitTime,
                                                     std::optional<AccessibilityApp> app) const {
    switch (type) {
    case NewActionType::typedText:
        return std::make_shared<TypedTextAction>(std::vector<std::string>{""}, waitTime, std::move(app), std::nullopt);
    case NewActionType::pasteText:
        return std::make_shared<PasteAction>(std::move(app), waitTime, "", PasteStrategy::pasteText);
    case NewActionType::keystroke:
        return std::make_shared<SystemKeystrokeAction>(keyAt(newKeystrokeKeyIndex), ModifierSet{Modifier::command},
                                                       ModifierSet{}, waitTime, std::move(app), std::nullopt);
    case NewActionType::click:
        return newClick(platform::EventType::leftMouseDown, 1, 0, {}, {0, 0}, {0, 0}, std::move(app), std::nullopt,
                        waitTime);
    case NewActionType::insertDate:
        return std::make_shared<InsertDateAction>(newInsertDateFormat(), waitTime, std::move(app), std::nullopt);
    case NewActionType::manualWait:
        return std::make_shared<ManualWaitAction>(waitTime, std::move(app), std::nullopt);
    case NewActionType::executeAppleScript:
        return std::make_shared<ExecuteAppleScriptAction>(waitTime, "");
    case NewActionType::executeAppleShortcut:
        return std::make_shared<ExecuteAppleShortcutAction>(waitTime, std::nullopt);
    case NewActionType::executeQuilloryMacro:
        return std::make_shared<ExecuteQuilloryMacroAction>(waitTime, std::nullopt);
    case NewActionType::cyborgWait:
        return std::make_shared<CyborgWaitAction>(waitTime, std::move(app));
    }
    return nullptr;
}

std::shared_ptr<Action> ActionStepFactory::pressSpace(const Action& step) const {
    if (auto* typed = dynamic_cast<const TypedTextAction*>(&step))
        return std::make_shared<SystemKeystrokeAction>(keyAt(spaceKeyIndex), ModifierSet{}, ModifierSet{},
                                                       typed->waitTime(), typed->app(), std::nullopt);
    if (auto* typed = dynamic_cast<const BrowserTypedTextAction*>(&step))
        return std::make_shared<BrowserKeystrokeAction>(typed->originatingBrowser(), typed->tabURL(),
                                                        typed->favIconURL(), keyAt(spaceKeyIndex), ModifierSet{},
                                                        typed->handle(), typed->waitTime());
    return nullptr;
}

std::shared_ptr<Action> ActionStepFactory::pasteText(const Action& step) const {
    std::string text;
    if (auto* typed = dynamic_cast<const TypedTextAction*>(&step))
        text = typed->text();
    else if (auto* browserTyped = dynamic_cast<const BrowserTypedTextAction*>(&step))
        text = browserTyped->resolvedText();
    else
        return nullptr;
    return std::make_shared<PasteAction>(step.app(), step.waitTime(), std::move(text), PasteStrategy::pasteText);
}

std::shared_ptr<Action> ActionStepFactory::pointClick(const Action& step,
                                                      std::optional<ExtensionSupportedBrowser> browser) const {
    auto* click = dynamic_cast<const BrowserClickAction*>(&step);
    if (click == nullptr) return nullptr;
    AccessibilityWindow window{std::nullopt, std::nullopt, Rect{{0, 0}, click->windowSize()}, nextUniqueID()};
    return newClick(mouseDownEventType(click->buttonNumber()), click->clickNumberState(), click->buttonNumber(),
                    click->activeModifiers(), click->screenRelativeLocation(), click->windowRelativeLocation(),
                    applicationOf(browser.value_or(click->originatingBrowser())), std::move(window),
                    click->waitTime());
}

std::shared_ptr<Action> ActionStepFactory::systemAction(const Action& step, ExtensionSupportedBrowser browser) const {
    if (auto* typed = dynamic_cast<const BrowserTypedTextAction*>(&step))
        return std::make_shared<TypedTextAction>(typed->keyStrings(), typed->waitTime(), applicationOf(browser),
                                                 std::nullopt);
    if (auto* key = dynamic_cast<const BrowserKeystrokeAction*>(&step))
        return std::make_shared<SystemKeystrokeAction>(key->key(), key->activeModifiers(), ModifierSet{},
                                                       key->waitTime(), applicationOf(browser), std::nullopt);
    return nullptr;
}

std::shared_ptr<Action> ActionStepFactory::retargeted(const Action& step, std::optional<AccessibilityApp> app) const {
    auto previous = step.app();
    if (auto* typed = dynamic_cast<const BrowserTypedTextAction*>(&step))
        return std::make_shared<TypedTextAction>(typed->keyStrings(), typed->waitTime(), std::move(app), previous);
    if (auto* key = dynamic_cast<const BrowserKeystrokeAction*>(&step))
        return std::make_shared<SystemKeystrokeAction>(key->key(), key->activeModifiers(), ModifierSet{},
                                                       key->waitTime(), std::move(app), previous);
    if (auto* typed = dynamic_cast<const TypedTextAction*>(&step))
        return std::make_shared<TypedTextAction>(typed->keyStrings(), typed->waitTime(), std::move(app), previous);
    if (auto* key = dynamic_cast<const SystemKeystrokeAction*>(&step))
        return std::make_shared<SystemKeystrokeAction>(key->key(), key->activeModifiers(), key->heldModifiers(),
                                                       key->waitTime(), std::move(app), previous);
    if (auto* wait = dynamic_cast<const ManualWaitAction*>(&step))
        return std::make_shared<ManualWaitAction>(wait->waitTime(), std::move(app), previous);
    if (auto* paste = dynamic_cast<const PasteAction*>(&step))
        return std::make_shared<PasteAction>(std::move(app), paste->waitTime(), paste->pastedText(),
                                             paste->pasteStrategy());
    return nullptr;
}

std::shared_ptr<Action> ActionStepFactory::typedTextLike(const Action& source, std::string text,
                                                         std::uint64_t waitTime) const {
    if (dynamic_cast<const TypedTextAction*>(&source) != nullptr)
        return std::make_shared<TypedTextAction>(std::vector<std::string>{std::move(text)}, waitTime, source.app(),
                                                 source.previouslySelectedApp());
    if (auto* typed = dynamic_cast<const BrowserTypedTextAction*>(&source))
        return std::make_shared<BrowserTypedTextAction>(typed->originatingBrowser(), typed->tabURL(),
                                                        typed->favIconURL(), std::vector<std::string>{std::move(text)},
                                                        typed->handle(), waitTime, fixtures_);
    return nullptr;
}

std::shared_ptr<Action> ActionStepFactory::insertDate(DateFormat format, std::uint64_t waitTime,
                                                      std::optional<AccessibilityApp> app,
                                                      std::optional<AccessibilityApp> previouslySelectedApp) const {
    return std::make_shared<InsertDateAction>(std::move(format), waitTime, std::move(app),
                                              std::move(previouslySelectedApp));
}

std::optional<std::any> ActionStepFactory::clickTargetStrategy(const Action& step) const {
    auto* click = dynamic_cast<const SystemClickAction*>(&step);
    if (click == nullptr) return std::nullopt;
    return std::any(click->clickTargetStrategy());
}

void ActionStepFactory::setClickTargetStrategy(Action& step, const std::any& strategy) const {
    auto* click = dynamic_cast<SystemClickAction*>(&step);
    const auto* saved = std::any_cast<ClickTargetStrategy>(&strategy);
    if (click != nullptr && saved != nullptr) click->replaceClickTargetStrategy(*saved);
}

std::optional<std::string> ActionStepFactory::clickTargetStrategyName(const Action& step) const {
    auto* click = dynamic_cast<const SystemClickAction*>(&step);
    if (click == nullptr) return std::nullopt;
    return std::string(click->clickTargetStrategy().caseName());
}

void ActionStepFactory::makeWindowRelative(Action& step) const {
    if (auto* click = dynamic_cast<SystemClickAction*>(&step))
        click->replaceClickTargetStrategy(ClickTargetStrategy::windowRelative());
}

bool ActionStepFactory::setNodeIdentificationStrategy(Action& step, std::string_view typeString) const {
    auto* click = dynamic_cast<BrowserClickAction*>(&step);
    if (click == nullptr || !click->handle() || IdentifyingNodeType::needsHandle(typeString)) return false;
    auto type = IdentifyingNodeType::make(typeString, nullptr);
    if (!type) return false;
    click->handle()->setIdentifyingNodeType(std::move(type));
    // The handle changed in place, which the step's own setters do not see.
    click->noteChange();
    return true;
}

std::optional<std::string> ActionStepFactory::newTabNavigationHost(const Action& step) const {
    auto* navigation = dynamic_cast<const NewTabNavigationAction*>(&step);
    if (navigation == nullptr) return std::nullopt;
    auto url = parseUrl(navigation->urlString());
    if (!url || !url->has_authority() || url->host().empty()) return std::nullopt;
    return url->host();
}

} // namespace quillory
