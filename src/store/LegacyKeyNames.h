#pragma once

#include "core/Json.h"
#include "input/KeyboardShortcutAction.h"
#include "model/Keystroke.h"
#include "store/SchemaMigration.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillory {

// Older versions stored a key as the label it showed ("RETURN", "NUM 3"). Gives the key's stored
// name; a label outside the table becomes the A key.
std::string convertLegacyKeyName(std::string_view label);

// One [command, keystroke] pair of the older global hotkey setting; none when it cannot be converted.
std::optional<std::pair<KeyboardShortcutAction, Keystroke>> migrateLegacyGlobalKeyboardShortcuts(
    const json::Value& command, const json::Value& keystroke);

// Schema step 36 for one stored macro: converts the label of its hotkey and of its keystroke steps. A macro
// object without usable "actions" fails with MissingSchemaDataError.
MigrationResult<json::Object> migrateMacroKeyboardShortcut(json::Object macro);

} // namespace quillory
