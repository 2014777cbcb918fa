// The clean-up steps after stage 10, in their fixed order.

#include "actions/ActivateAppAction.h"
#include "actions/DockItemClickAction.h"
#include "actions/SystemKeystrokeAction.h"
#include "actions/BrowserKeystrokeAction.h"
#include "actions/WaitForPageLoadsAction.h"
#include "actions/SystemClickAction.h"
#include "actions/TypedTextAction.h"
#include "actions/BrowserTypedTextAction.h"
#include "elements/AccessibilityData.h"
#include "input/ClickSystemEvent.h"
#include "input/SystemEvent.h"
#include "recording/EventReducer.h"

#include <algorithm>

namespace quillory::EventReducer {

namespace {

template <class Kind> Kind* as(const std::shared_ptr<Action>& step) {
    return dynamic_cast<Kind*>(step.get());
}

// The same for a final step class, by its class tag first: the passes over every step would otherwise spend a
// tenth of a tick in dynamic_cast.
template <class Kind> Kind* taggedAs(const std::shared_ptr<Action>& step, ActionType tag) {
    return step->actionType() == tag ? as<Kind>(step) : nullptr;
}

// a. A Dock click that opens one application is an activation of it.
void dockClicksToActivations(ActionList& actions) {
    for (auto& step : actions) {
        auto* dock = taggedAs<DockItemClickAction>(step, ActionType::dockItemClick);
        if (!dock || !dock->appBundleIdentifier() || dock->dockItemPath().size() != 1) continue;
        step = std::make_shared<ActivateAppAction>(
            AccessibilityApp{dock->dockItemPath().front(), *dock->appBundleIdentifier()}, std::nullopt,
            dock->waitTime());
    }
}

bool isSingleSpace(const std::vector<std::string>& keyStrings) {
    return keyStrings.size() == 1 && keyStrings.front() == " ";
}

// b. A typed single space is a press of the space bar.
void singleSpacesToSpaceKey(ActionList& actions) {
    for (auto& step : actions) {
        if (auto* typed = taggedAs<TypedTextAction>(step, ActionType::typedText);
            typed && isSingleSpace(typed->keyStrings())) {
            step = std::make_shared<SystemKeystrokeAction>(KeyboardKey::space, ModifierSet{}, ModifierSet{},
                                                           typed->waitTime(), typed->app(), std::nullopt);
        } else if (auto* browserTyped = taggedAs<BrowserTypedTextAction>(step, ActionType::browserTypedText);
                   browserTyped && isSingleSpace(browserTyped->keyStrings())) {
            step = std::make_shared<BrowserKeystrokeAction>(
                browserTyped->originatingBrowser(), browserTyped->tabURL(), browserTyped->favIconURL(),
                KeyboardKey::space, ModifierSet{}, browserTyped->handle(), browserTyped->waitTime());
        }
    }
}

std::optional<std::string> bundleIdentifierOf(const Action& step) {
    auto app = step.app();
    return app ? std::optional(app->bundleIdentifier) : std::nullopt;
}

// c. One activation stands for a run of activations of the same application.
void mergeRepeatedActivations(ActionList& actions) {
    ActionList kept;
    kept.reserve(actions.size());
    for (auto& step : actions) {
        if (taggedAs<ActivateAppAction>(step, ActionType::activateApp) && !kept.empty() &&
            taggedAs<ActivateAppAction>(kept.back(), ActionType::activateApp) &&
            bundleIdentifierOf(*kept.back()) == bundleIdentifierOf(*step))
            continue;
        kept.push_back(std::move(step));
    }
    actions = std::move(kept);
}

// d. A click that brought its application to the front is preceded by that activation; only an element click
// survives beside it.
void activationsBeforeActivatingClicks(ActionList& actions) {
    ActionList out;
    out.reserve(actions.size());
    for (auto& step : actions) {
        auto* click = taggedAs<SystemClickAction>(step, ActionType::systemClick);
        if (!click || !click->didActivateApp() || !click->app()) {
            out.push_back(std::move(step));
            continue;
        }
        out.push_back(std::make_shared<ActivateAppAction>(click->app(), click->window(), click->waitTime()));
        if (click->clickTargetStrategy().is<ClickTargetStrategy::Element>()) out.push_back(std::move(step));
    }
    actions = std::move(out);
}

const KeystrokeAction* keystrokeWithKey(const std::shared_ptr<Action>& step, KeyboardKey key) {
    auto* keystroke = as<KeystrokeAction>(step);
    return keystroke && keystroke->key() == key ? keystroke : nullptr;
}

// e. The double Escape that stopped the recording. Its keyboard grab takes the focus and gives it back, and a
// desktop that tells that late makes it an activation after the Escapes: the grab's, not the user's, so it goes too.
void removeStoppingDoubleEscape(ActionList& actions) {
    auto end = actions.size();
    while (end > 0 && as<ActivateAppAction>(actions[end - 1])) --end;
    if (end < 2) return;
    const auto& last = actions[end - 1];
    if (as<BrowserAction>(last) || !keystrokeWithKey(last, KeyboardKey::escape)) return;
    if (!keystrokeWithKey(actions[end - 2], KeyboardKey::escape)) return;
    actions.resize(end - 2);
}

// f. The stop hotkey, when it was the last thing pressed.
void removeStopHotkey(ActionList& actions, const Services& services) {
    if (actions.empty() || !services.globalKeyboardShortcuts) return;
    const auto shortcuts = services.globalKeyboardShortcuts();
    auto hotkey = shortcuts.find(KeyboardShortcutAction(command::StopRecording{}));
    if (hotkey == shortcuts.end()) return;
    auto* keystroke = keystrokeWithKey(actions.back(), hotkey->second.key);
    if (keystroke && keystroke->activeModifiers() == hotkey->second.modifiers) actions.pop_back();
}

// g. Nothing stays held after the recording ends.
void releaseHeldModifiersOfLastStep(ActionList& actions) {
    if (actions.empty()) return;
    if (auto* modifiable = as<ModifiableAction>(actions.back())) modifiable->setHeldModifiers({});
}

// h. Page-load waits before the first real step wait for nothing the macro does.
void dropLeadingPageLoadWaits(ActionList& actions) {
    auto isLeadingKind = [](const std::shared_ptr<Action>& step) {
        return as<ActivateAppAction>(step) || as<WaitForPageLoadsAction>(step) || as<DockItemClickAction>(step);
    };
    auto leadingEnd = std::find_if_not(actions.begin(), actions.end(), isLeadingKind);
    if (leadingEnd == actions.end()) return;
    auto removed = std::remove_if(actions.begin(), leadingEnd,
                                  [](const std::shared_ptr<Action>& step) { return as<WaitForPageLoadsAction>(step); });
    actions.erase(removed, leadingEnd);
}

} // namespace

bool isStopButtonClick(const Event& event, std::string_view ownBundleIdentifier) {
    auto* click = eventAs<ClickSystemEvent>(&event);
    if (!click) return false;
    auto* data = click->accessibilityData.as<AccessibilityDataType::AttributeIdentified>();
    return data && rawValue(data->data.role) == "AXButton" && data->data.app.bundleIdentifier == ownBundleIdentifier &&
           data->data.attribute == "AXTitle" && data->data.value == "Stop recording";
}

void cleanUpActions(ActionList& actions, const Services& services, bool finalReduction, bool stoppedByButton) {
    dockClicksToActivations(actions);
    singleSpacesToSpaceKey(actions);
    mergeRepeatedActivations(actions);
    activationsBeforeActivatingClicks(actions);
    if (finalReduction && !stoppedByButton) removeStoppingDoubleEscape(actions);
    if (finalReduction) removeStopHotkey(actions, services);
    releaseHeldModifiersOfLastStep(actions);
    dropLeadingPageLoadWaits(actions);
}

} // namespace quillory::EventReducer
