#pragma once

#include "core/Json.h"
#include "model/Macro.h"

#include <expected>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace quillory {

class ActionRegistry;

// An old document is not a non-empty object, or lacks its version or one of its lists.
struct MissingSchemaDataError {
    friend bool operator==(const MissingSchemaDataError&, const MissingSchemaDataError&) = default;
};

// A migration failure with a text of its own ("Codable action not found", "Migration necessary! …").
struct MigrationError {
    std::string text;
    friend bool operator==(const MigrationError&, const MigrationError&) = default;
};

// Migrated macros that still do not decode fail with the decoder's error.
using MigrationFailure = std::variant<MissingSchemaDataError, MigrationError, json::JsonError>;
std::string describe(const MigrationFailure& failure);

template <class T> using MigrationResult = std::expected<T, MigrationFailure>;

inline constexpr std::string_view codableActionNotFound = "Codable action not found";
inline constexpr std::string_view migrationNecessary =
    "Migration necessary! Bump the schema version and add a migration.";

// Versions 0 to 7 had no fixture map: gives them an empty one, replacing anything there.
MigrationResult<json::Object> addFixtureIDMapIfMissing(json::Object document);

// Brings every macro of an older document up to the current layout and decodes them.
MigrationResult<std::vector<std::shared_ptr<Macro>>> migratePersistedData(json::Object document,
                                                                          const ActionRegistry& registry,
                                                                          MacroContext context);

// One document step applied to one macro object's "actions".
MigrationResult<json::Object> migrateMacroActions(json::Object macro, int step);

// One step applied to one tagged step {"actionType", "action"} and to the steps nested in it. Step numbers
// without a change leave the wrapper as it is.
MigrationResult<json::Object> migrateAction(json::Object wrapper, int step);

} // namespace quillory
