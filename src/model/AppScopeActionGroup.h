#pragma once

#include "model/Action.h"
#include "model/AppScope.h"

#include <memory>
#include <string>
#include <vector>

namespace quillory {

// Consecutive steps that act in one application or on one website, headed by the scope of the first of them.
struct AppScopeActionGroup {
    AppScope scope;
    std::vector<std::shared_ptr<Action>> actions;

    // The ids of the steps in order, joined with "-".
    std::string id() const;
};

// What decides whether two neighbouring steps share a group: the bundle identifier, the domain or "global".
// AppleScript and run-macro steps get a key no other step ever has (it takes a fresh program-wide id), so each
// stands alone.
std::string actionGroupingKey(const Action& step);

// Appends the step to the last run when its key equals that of the run's last step, else as a run of its own.
std::vector<std::vector<std::shared_ptr<Action>>> appendActionToAppRun(
    std::vector<std::vector<std::shared_ptr<Action>>> runs, std::shared_ptr<Action> step);

// One group per run of the steps.
std::vector<AppScopeActionGroup> appScopeActionGroups(const std::vector<std::shared_ptr<Action>>& steps);

} // namespace quillory
