#pragma once

#include "actions/FixtureCounter.h"
#include "model/CodableAction.h"

#include <memory>

namespace quillory {

// Registers the readers of the key, text, paste, application, page, date, wait, script and nested-macro
// steps. Browser typed-text steps read through the registry count their fixture numbers with `fixtures`.
void registerActionKindsII(ActionRegistry& registry, std::shared_ptr<FixtureCounter> fixtures = nullptr);

} // namespace quillory
