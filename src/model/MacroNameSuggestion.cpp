#include "core/Text.h"
#include "model/Localized.h"
#include "model/Macro.h"
#include "model/MacroSaver.h"
#include "model/StepFactory.h"

namespace quillory {
namespace {

bool findsItsElement(const StepFactory& steps, const Action& click, bool toggleWordsCount) {
    auto strategy = steps.clickTargetStrategyName(click);
    return strategy && (*strategy == "element" || (toggleWordsCount && *strategy == "toggleableWordElement"));
}

std::optional<std::string> nameForOneStep(const StepFactory& steps, const Action& step) {
    if (step.actionType() == ActionType::systemClick) {
        if (!findsItsElement(steps, step, true)) return std::nullopt;
        return text::capitalizedFirstCharacter(step.title());
    }
    if (auto host = steps.newTabNavigationHost(step)) return localized("Open", "") + " " + *host;
    return text::capitalizedFirstCharacter(step.title());
}

std::optional<std::string> nameForActivationAndStep(const StepFactory& steps, const Action& first,
                                                    const Action& second) {
    if (first.actionType() != ActionType::activateApp) return std::nullopt;
    auto activated = first.app();
    auto target = second.app();
    if (!activated || !target || target->bundleIdentifier != activated->bundleIdentifier) return std::nullopt;
    if (second.actionType() == ActionType::systemClick && !findsItsElement(steps, second, false)) return std::nullopt;
    return text::capitalizedFirstCharacter(second.title()) + " " + localized("in", "") + " " + activated->localizedName;
}

} // namespace

void Macro::suggestNameFromActions(const StepFactory& steps) {
    if (!hasDefaultName()) return;
    const auto& list = actions.get();
    std::optional<std::string> suggestion;
    if (list.size() == 1 && list[0])
        suggestion = nameForOneStep(steps, *list[0]);
    else if (list.size() == 2 && list[0] && list[1])
        suggestion = nameForActivationAndStep(steps, *list[0], *list[1]);
    if (!suggestion) return;
    registerNameChangeUndo();
    name = std::move(*suggestion);
    // The recording's own save came before the name: without this one the stored macro stays untitled.
    context_.saver.save();
}

} // namespace quillory
