#include "model/AppScopeActionGroup.h"

#include "core/UniqueID.h"

namespace quillory {

std::string AppScopeActionGroup::id() const {
    std::string out;
    for (const auto& step : actions) {
        if (!out.empty()) out += '-';
        out += step->id().string();
    }
    return out;
}

std::string actionGroupingKey(const Action& step) {
    auto unique = [&](std::string_view infix) {
        // These kinds never have an application, so the prefix is usually empty.
        auto app = step.app();
        return (app ? app->bundleIdentifier : std::string()) + std::string(infix) + std::to_string(nextUniqueID());
    };
    if (step.actionType() == ActionType::executeAppleScript) return unique(".executeAppleScriptAction.");
    if (step.actionType() == ActionType::executeQuilloryMacro) return unique(".executeQuilloryMacroAction.");
    auto scope = step.scope();
    if (const auto* app = scope.accessibilityApp()) return app->bundleIdentifier;
    if (const auto* domain = scope.websiteDomain()) return *domain;
    return "global";
}

std::vector<std::vector<std::shared_ptr<Action>>> appendActionToAppRun(
    std::vector<std::vector<std::shared_ptr<Action>>> runs, std::shared_ptr<Action> step) {
    if (!runs.empty() && !runs.back().empty() && actionGroupingKey(*runs.back().back()) == actionGroupingKey(*step))
        runs.back().push_back(std::move(step));
    else
        runs.push_back({std::move(step)});
    return runs;
}

std::vector<AppScopeActionGroup> appScopeActionGroups(const std::vector<std::shared_ptr<Action>>& steps) {
    std::vector<std::vector<std::shared_ptr<Action>>> runs;
    for (const auto& step : steps)
        if (step) runs = appendActionToAppRun(std::move(runs), step);
    std::vector<AppScopeActionGroup> groups;
    groups.reserve(runs.size());
    for (auto& run : runs) {
        auto scope = run.empty() ? AppScope::global() : run.front()->scope();
        groups.push_back({std::move(scope), std::move(run)});
    }
    return groups;
}

} // namespace quillory
