// Step queries, structural edits and the restores that conversion undos call.

#include "core/Regex.h"
#include "model/Localized.h"
#include "model/LogSink.h"
#include "model/Macro.h"
#include "model/MacroSaver.h"
#include "model/StepFactory.h"
#include "model/UndoManager.h"

#include <algorithm>
#include <limits>

namespace quillory {
namespace {

constexpr std::uint64_t defaultNewActionWaitTime = 100;

// Replaces the first step with this id inside the nested lists, depth first in step order.
bool replaceNested(Macro& macro, const std::vector<std::shared_ptr<Action>>& steps, const Uuid& id,
                   const std::shared_ptr<Action>& replacement) {
    for (const auto& step : steps) {
        auto* iterable = dynamic_cast<IterableAction*>(step.get());
        if (iterable == nullptr) continue;
        auto nested = iterable->nestedActions();
        if (!nested) continue;
        for (auto& inner : *nested) {
            if (inner && inner->id() == id) {
                macro.objectWillChange.send();
                inner = replacement;
                iterable->setNestedActions(std::move(nested));
                return true;
            }
            if (inner && replaceNested(macro, {inner}, id, replacement)) return true;
        }
    }
    return false;
}

} // namespace

std::uint64_t roundedUpManualWait(std::uint64_t milliseconds) {
    constexpr std::uint64_t step = 100;
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max() / step * step;
    if (milliseconds == 0) return step;
    std::uint64_t steps = milliseconds / step + (milliseconds % step != 0 ? 1 : 0);
    return steps > largest / step ? largest : steps * step;
}

// --- private helpers ---------------------------------------------------------------------------------

namespace {

// The first step with `id` in the order of `allActions()`, found without copying the list: every edit from the
// editor page looks its step up, in macros of thousands of steps.
const Action* firstStepWithID(const std::vector<std::shared_ptr<Action>>& steps, const Uuid& id) {
    for (const auto& step : steps) {
        if (!step) continue;
        if (step->id() == id) return step.get();
        if (const auto* nested = step->nestedSteps(); nested && dynamic_cast<const IterableAction*>(step.get()))
            if (const auto* found = firstStepWithID(*nested, id)) return found;
    }
    return nullptr;
}

} // namespace

std::optional<std::size_t> Macro::topLevelPosition(const Uuid& id) const {
    const auto* found = firstStepWithID(actions.get(), id);
    if (!found) return std::nullopt;
    const auto& top = actions.get();
    auto position = std::find_if(top.begin(), top.end(), [&](const std::shared_ptr<Action>& step) { return step.get() == found; });
    if (position == top.end()) return std::nullopt;
    return static_cast<std::size_t>(position - top.begin());
}

void Macro::registerUndo(std::function<void(Macro&)> handler) {
    context_.undoManager.registerUndo<Macro>(shared_from_this(), std::nullopt, std::move(handler));
}

void Macro::logGonePosition(std::string_view edit, std::size_t position) const {
    if (context_.log == nullptr) return;
    context_.log->log(std::string(edit) + ": position " + std::to_string(position) + " no longer exists in macro " +
                          id_.string(),
                      false);
}

// --- queries -------------------------------------------------------------------------------------------

std::shared_ptr<Action> Macro::actionAtIndexPath(const std::vector<std::size_t>& indexPath) const {
    if (indexPath.empty() || indexPath.front() >= actions->size()) return nullptr;
    std::shared_ptr<Action> current = actions.get()[indexPath.front()];
    for (std::size_t level = 1; level < indexPath.size(); ++level) {
        auto* iterable = dynamic_cast<const IterableAction*>(current.get());
        if (iterable == nullptr) return current;
        auto nested = iterable->nestedActions();
        if (!nested || indexPath[level] >= nested->size()) return nullptr;
        current = (*nested)[indexPath[level]];
    }
    return current;
}

std::optional<std::string> Macro::firstWebsiteDomain() const {
    for (const auto& step : actions.get())
        if (auto* browserStep = dynamic_cast<const TabSpecificBrowserAction*>(step.get()))
            return websiteDomainOf(browserStep->tabURL());
    return std::nullopt;
}

std::optional<AccessibilityApp> Macro::firstActionApp() const {
    if (actions->empty() || !actions->front()) return std::nullopt;
    return actions->front()->app();
}

bool Macro::hasDefaultName() const {
    if (name.get() == "Scratch") return true;
    // The localized word is escaped: a translation may hold pattern characters.
    auto pattern = Regex::compile(Regex::escapedPattern(localized("Untitled", "")) + "( \\d+)?");
    return pattern && pattern->matches(name.get());
}

std::vector<AppScopeActionGroup> Macro::appScopeActionGroups() const {
    return quillory::appScopeActionGroups(actions.get());
}

// --- structural edits ----------------------------------------------------------------------------------

void Macro::deleteAction(const Uuid& stepID, std::optional<std::string> coalescingKey) {
    auto position = topLevelPosition(stepID);
    if (!position) return;
    auto removed = actions.get()[*position];
    actions.modify([&](auto& list) { list.erase(list.begin() + static_cast<std::ptrdiff_t>(*position)); });
    context_.undoManager.registerUndo<Macro>(shared_from_this(), std::move(coalescingKey),
                                             [removed, p = *position](Macro& target) { target.insertAction(removed, p); });
    context_.undoManager.setActionName(localized("Delete Action", "Undo action name"));
}

void Macro::deleteAction(const std::shared_ptr<Action>& step) {
    if (step) deleteAction(step->id(), std::nullopt);
}

void Macro::insertAction(std::shared_ptr<Action> step, std::size_t position) {
    if (!step) return;
    position = std::min(position, actions->size());
    actions.modify([&](auto& list) { list.insert(list.begin() + static_cast<std::ptrdiff_t>(position), step); });
    registerUndo([step](Macro& target) { target.deleteAction(step); });
}

void Macro::replaceAction(const Uuid& stepID, std::shared_ptr<Action> step) {
    if (!step) return;
    if (auto position = topLevelPosition(stepID)) {
        actions.modify([&](auto& list) { list[*position] = std::move(step); });
        return;
    }
    replaceNested(*this, actions.get(), stepID, step);
}

std::shared_ptr<Action> Macro::addAction(const StepFactory& steps, NewActionType type,
                                         std::optional<NewActionPosition> position, std::optional<Uuid> anchorID) {
    const auto& list = actions.get();
    // A plain index and flag rather than an optional: g++ 12 misreads the optional here at -O2.
    std::size_t anchor = 0;
    bool hasAnchor = false;
    if (anchorID)
        if (auto found = topLevelPosition(*anchorID)) {
            anchor = *found;
            hasAnchor = true;
        }
    std::uint64_t waitTime = hasAnchor ? list[anchor]->waitTime() : defaultNewActionWaitTime;
    std::optional<AccessibilityApp> app = hasAnchor ? list[anchor]->app() : std::nullopt;

    if (type == NewActionType::manualWait) {
        // Below a step, the pause takes over the delay of the step that will follow it.
        std::uint64_t pause = waitTime;
        if (position == NewActionPosition::below && hasAnchor && anchor + 1 < list.size())
            pause = list[anchor + 1]->waitTime();
        waitTime = roundedUpManualWait(pause);
    }
    auto step = steps.newAction(type, waitTime, std::move(app));
    if (!step) return nullptr;

    std::size_t at = list.size();
    if (position && hasAnchor) at = *position == NewActionPosition::above ? anchor : anchor + 1;
    actions.modify([&](auto& stepList) { stepList.insert(stepList.begin() + static_cast<std::ptrdiff_t>(at), step); });
    registerUndo([step](Macro& target) { target.deleteAction(step); });
    context_.saver.save();
    return step;
}

void Macro::resetForRecording() {
    actions = {};
    startedRecordingAt = context_.clock.wallNow();
    stoppedRecordingAt = std::nullopt;
}

void Macro::setNodeIdentificationStrategy(const StepFactory& steps, std::string_view strategyName,
                                          const Uuid& stepID) {
    static constexpr std::string_view accepted[] = {"parentStructure", "grandparentStructure",
                                                    "nodeAdditionObservation"};
    if (std::find(std::begin(accepted), std::end(accepted), strategyName) == std::end(accepted)) return;
    auto position = topLevelPosition(stepID);
    if (!position) return;
    auto step = actions.get()[*position];
    if (step->actionType() != ActionType::browserClick) return;
    objectWillChange.send();
    steps.setNodeIdentificationStrategy(*step, strategyName);
}

// --- restores ------------------------------------------------------------------------------------------

void Macro::restoreAction(std::shared_ptr<Action> step, std::size_t position) {
    if (position >= actions->size()) {
        logGonePosition("restoreAction", position);
        return;
    }
    actions.modify([&](auto& list) { list[position] = std::move(step); });
    context_.saver.save();
}

void Macro::restoreActionReplacingRun(const std::vector<std::shared_ptr<Action>>& run, std::size_t position,
                                      std::shared_ptr<Action> replaced) {
    std::size_t extra = run.empty() ? 0 : run.size() - 1;
    if (position >= actions->size() || actions->size() - position <= extra) {
        logGonePosition("restoreActionReplacingRun", position);
        return;
    }
    actions.modify([&](auto& list) {
        auto at = list.begin() + static_cast<std::ptrdiff_t>(position);
        at = list.erase(at, at + static_cast<std::ptrdiff_t>(extra));
        *at = std::move(replaced);
    });
    context_.saver.save();
}

void Macro::restoreActions(std::vector<std::shared_ptr<Action>> steps) {
    actions = std::move(steps);
    context_.saver.save();
}

} // namespace quillory
