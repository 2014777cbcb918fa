// Step conversions, the hotkey change and the "Type Current Date" split.

#include "core/Text.h"
#include "model/DateFormatRange.h"
#include "model/Localized.h"
#include "model/Macro.h"
#include "model/MacroSaver.h"
#include "model/StepFactory.h"
#include "model/UndoManager.h"

#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace quillory {
namespace {

bool isSystemClick(const std::shared_ptr<Action>& step) { return step && step->actionType() == ActionType::systemClick; }
bool isBrowserClick(const std::shared_ptr<Action>& step) {
    return step && step->actionType() == ActionType::browserClick;
}

// Where the first occurrence of `rendered` stands in `text`, as byte offsets into `text` itself. Canonically
// equivalent spellings meet, as in the inference, yet the text around the occurrence keeps the bytes the user typed.
std::optional<std::pair<std::size_t, std::size_t>> occurrenceOf(const std::string& rendered, const std::string& text) {
    const std::string normalized = text::nfc(text);
    const std::string wanted = text::nfc(rendered);
    const auto at = normalized.find(wanted);
    if (wanted.empty() || at == std::string::npos) return std::nullopt;
    if (normalized == text) return std::pair{at, at + wanted.size()};
    // The shortest prefix of the text whose normal form is the normalized text up to `end`.
    auto originalOffset = [&](std::size_t end, std::size_t from) -> std::optional<std::size_t> {
        const std::string_view prefix = std::string_view(normalized).substr(0, end);
        for (std::size_t k = from; k <= text.size(); ++k) {
            const bool continuationByte = k < text.size() && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80;
            if (!continuationByte && text::nfc(std::string_view(text).substr(0, k)) == prefix) return k;
        }
        return std::nullopt;
    };
    auto start = originalOffset(at, 0);
    auto end = start ? originalOffset(at + wanted.size(), *start) : std::nullopt;
    if (!end) return std::nullopt;
    return std::pair{*start, *end};
}

} // namespace

// The single-step conversions share one order: locate, build, undo and its name, then the change and the save.
void Macro::replaceUndoably(const Uuid& stepID, const std::function<std::shared_ptr<Action>(const Action&)>& build,
                            std::string actionName) {
    auto position = topLevelPosition(stepID);
    if (!position) return;
    auto old = actions.get()[*position];
    auto replacement = build(*old);
    if (!replacement) return;
    registerUndo([old, p = *position](Macro& target) { target.restoreAction(old, p); });
    context_.undoManager.setActionName(std::move(actionName));
    actions.modify([&](auto& list) { list[*position] = std::move(replacement); });
    context_.saver.save();
}

void Macro::changeToPressSpace(const StepFactory& steps, const Uuid& stepID) {
    replaceUndoably(stepID, [&](const Action& step) { return steps.pressSpace(step); },
                    localized("Change to Press Space", "Undo action name"));
}

void Macro::changeToPasteText(const StepFactory& steps, const Uuid& stepID) {
    replaceUndoably(stepID, [&](const Action& step) { return steps.pasteText(step); },
                    localized("Change to Paste Text", "Undo action name"));
}

void Macro::changeToPointClick(const StepFactory& steps, const Uuid& stepID, ExtensionSupportedBrowser browser,
                               bool registersUndo) {
    auto position = topLevelPosition(stepID);
    if (!position) return;
    auto old = actions.get()[*position];
    if (!isBrowserClick(old)) return;
    objectWillChange.send();
    auto replacement = steps.pointClick(*old, browser);
    if (!replacement) return;
    if (registersUndo) {
        registerUndo([old, p = *position](Macro& target) { target.restoreAction(old, p); });
        context_.undoManager.setActionName(localized("Change to Point Click", "Undo action name"));
    }
    actions.modify([&](auto& list) { list[*position] = std::move(replacement); });
    context_.saver.save();
}

void Macro::setShouldConvertAllClicksToCoordinate(const StepFactory& steps, bool value) {
    const bool previous = shouldConvertAllClicksToCoordinate.get();
    std::map<Uuid, std::any> strategiesByID;
    std::map<std::size_t, std::shared_ptr<Action>> browserClicksByPosition;
    const auto& list = actions.get();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (isSystemClick(list[i])) {
            if (auto strategy = steps.clickTargetStrategy(*list[i])) strategiesByID[list[i]->id()] = std::move(*strategy);
        } else if (isBrowserClick(list[i])) {
            browserClicksByPosition[i] = list[i];
        }
    }
    registerUndo([factory = &steps, previous, strategiesByID, browserClicksByPosition](Macro& target) {
        target.restoreClicksAfterCoordinateConversion(*factory, previous, strategiesByID, browserClicksByPosition);
    });
    context_.undoManager.setActionName("Convert All Clicks to Coordinate");
    shouldConvertAllClicksToCoordinate = value;
    if (value) convertAllClicksToCoordinate(steps);
    context_.saver.save();
}

void Macro::convertAllClicksToCoordinate(const StepFactory& steps) {
    const auto start = actions.get();
    for (std::size_t i = 0; i < start.size(); ++i) {
        if (isSystemClick(start[i])) {
            steps.makeWindowRelative(*start[i]);
        } else if (isBrowserClick(start[i])) {
            auto replacement = steps.pointClick(*start[i], std::nullopt);
            if (!replacement || i >= actions->size()) continue;
            actions.modify([&](auto& list) { list[i] = std::move(replacement); });
            context_.saver.save();
        }
    }
}

void Macro::restoreClicksAfterCoordinateConversion(
    const StepFactory& steps, bool shouldConvert, const std::map<Uuid, std::any>& strategiesByID,
    const std::map<std::size_t, std::shared_ptr<Action>>& browserClicksByPosition) {
    objectWillChange.send();
    shouldConvertAllClicksToCoordinate = shouldConvert;
    auto rebuilt = actions.get();
    for (std::size_t i = 0; i < rebuilt.size(); ++i) {
        if (isSystemClick(rebuilt[i])) {
            if (auto saved = strategiesByID.find(rebuilt[i]->id()); saved != strategiesByID.end()) {
                steps.setClickTargetStrategy(*rebuilt[i], saved->second);
                continue;
            }
        }
        if (auto saved = browserClicksByPosition.find(i); saved != browserClicksByPosition.end())
            rebuilt[i] = saved->second;
    }
    actions = std::move(rebuilt);
    context_.saver.save();
}

void Macro::convertToSystemAction(const StepFactory& steps, const Uuid& stepID, ExtensionSupportedBrowser browser) {
    auto position = topLevelPosition(stepID);
    if (!position) return;
    auto replacement = steps.systemAction(*actions.get()[*position], browser);
    if (!replacement) return;
    actions.modify([&](auto& list) { list[*position] = std::move(replacement); });
}

void Macro::convertActionToApp(const StepFactory& steps, const Uuid& stepID, std::optional<AccessibilityApp> app) {
    auto position = topLevelPosition(stepID);
    if (!position) return;
    auto replacement = steps.retargeted(*actions.get()[*position], std::move(app));
    if (!replacement) return;
    actions.modify([&](auto& list) { list[*position] = std::move(replacement); });
}

void Macro::convertToCurrentAppActions(const StepFactory& steps, const std::vector<Uuid>& ids,
                                       std::optional<AccessibilityApp> app) {
    objectWillChange.send();
    auto snapshot = actions.get();
    // Filled once the conversion is done, so that the redo of the undo can put exactly that list back.
    auto converted = std::make_shared<std::vector<std::shared_ptr<Action>>>();
    registerUndo([snapshot, converted](Macro& target) { target.swapConvertedActions(snapshot, *converted); });
    context_.undoManager.setActionName(localized("Convert to Current App Actions", "Undo action name"));
    for (const auto& activation : activateAppActionIDs(ids)) deleteAction(activation, std::nullopt);
    for (const auto& stepID : ids) convertActionToApp(steps, stepID, app);
    *converted = actions.get();
    context_.saver.save();
}

// The undo of a group conversion, and its redo: puts one list and registers putting the other back.
void Macro::swapConvertedActions(std::vector<std::shared_ptr<Action>> restored,
                                 std::vector<std::shared_ptr<Action>> reverse) {
    registerUndo([restored, reverse](Macro& target) { target.swapConvertedActions(reverse, restored); });
    context_.undoManager.setActionName(localized("Convert to Current App Actions", "Undo action name"));
    restoreActions(std::move(restored));
}

void Macro::setKeyboardShortcut(std::optional<Keystroke> shortcut) {
    auto current = keyboardShortcut.get();
    registerUndo([current](Macro& target) { target.setKeyboardShortcut(current); });
    context_.undoManager.setActionName(localized("Change Hotkey", "Undo action name"));
    keyboardShortcut = std::move(shortcut);
    context_.saver.save();
}

void Macro::convertFormattableDateActionToInsertDate(const StepFactory& steps, platform::DateDetector& detector,
                                                     const LocaleSettings& locale, const Uuid& stepID) {
    auto position = topLevelPosition(stepID);
    if (!position) return;
    auto old = actions.get()[*position];
    auto* formattable = dynamic_cast<const DateFormattableAction*>(old.get());
    if (formattable == nullptr) return;
    auto found = DateFormatRange::detect(*formattable, detector, locale);
    if (!found) return;

    const std::string whole = formattable->text();
    auto occurrence = occurrenceOf(found->dateFormat.textFor(found->date, locale), whole);
    if (!occurrence) return;

    const std::uint64_t waitTime = old->waitTime();
    const bool isBrowserStep = old->actionType() == ActionType::browserTypedText;
    std::vector<std::shared_ptr<Action>> run;
    std::string before = whole.substr(0, occurrence->first);
    std::string after = whole.substr(occurrence->second);
    if (!before.empty())
        if (auto step = steps.typedTextLike(*old, std::move(before), waitTime)) run.push_back(std::move(step));
    auto date = steps.insertDate(found->dateFormat, run.empty() ? waitTime : 0, old->app(), old->previouslySelectedApp());
    if (!date) return;
    run.push_back(std::move(date));
    if (!after.empty())
        if (auto step = steps.typedTextLike(*old, std::move(after), isBrowserStep ? waitTime : 0))
            run.push_back(std::move(step));

    registerUndo([run, p = *position, old](Macro& target) { target.restoreActionReplacingRun(run, p, old); });
    context_.undoManager.setActionName(localized("Type Current Date", "Undo action name"));
    actions.modify([&](auto& list) {
        auto where = list.erase(list.begin() + static_cast<std::ptrdiff_t>(*position));
        list.insert(where, run.begin(), run.end());
    });
    context_.saver.save();
}

} // namespace quillory
