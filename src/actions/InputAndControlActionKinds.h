#pragma once

#include "actions/FixtureCounter.h"
#include "model/CodableAction.h"

#include <memory>

namespace quillory {

// Registers the readers of the steps that give the front application input (keystrokes, typed text, paste,
// the date) and of those that steer the run (application activation, page navigation, waits, scripts and
// nested macros). Browser typed-text steps read through the registry count their fixture numbers with `fixtures`.
void registerInputAndControlActionKinds(ActionRegistry& registry, std::shared_ptr<FixtureCounter> fixtures = nullptr);

} // namespace quillory
