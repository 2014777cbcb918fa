#pragma once

#include "core/LocaleSettings.h"
#include "model/CodableAction.h"
#include "platform/Bundle.h"

#include <memory>
#include <string>

namespace quillory {

// What the click kinds read from the program when they name their steps.
struct ClickActionKindsEnvironment {
    // Writes the ordinals of list-item titles; none uses the process's locale.
    std::shared_ptr<const LocaleSettings> locale;
    // The program's own, from which the Apple menu's pseudo-application is named.
    std::string ownBundleIdentifier = std::string(platform::defaultBundleIdentifier);
};

// Registers the readers of the system and browser clicks, the menu, menu-bar and browser pop-up choices and the
// Dock clicks.
void registerClickActionKinds(ActionRegistry& registry, ClickActionKindsEnvironment environment = {});

} // namespace quillory
