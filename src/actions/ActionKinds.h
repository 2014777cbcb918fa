#pragma once

#include "actions/InputAndControlActionKinds.h"
#include "actions/ClickActionKinds.h"

#include <memory>

namespace quillory {

// What the program hands the step readers: the fixture counter of browser typed text, and what the click
// kinds read when they name their steps.
struct ActionKindsEnvironment {
    std::shared_ptr<FixtureCounter> fixtures;
    ClickActionKindsEnvironment clicks;
};

// Registers the readers of all twenty step kinds.
void registerAllActionKinds(ActionRegistry& registry, ActionKindsEnvironment environment = {});

} // namespace quillory
