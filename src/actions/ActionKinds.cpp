#include "actions/ActionKinds.h"

namespace quillory {

void registerAllActionKinds(ActionRegistry& registry, ActionKindsEnvironment environment) {
    registerClickActionKinds(registry, std::move(environment.clicks));
    registerInputAndControlActionKinds(registry, std::move(environment.fixtures));
}

} // namespace quillory
