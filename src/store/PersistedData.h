#pragma once

#include "core/Json.h"
#include "core/Uuid.h"
#include "model/Macro.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quillory {

class ActionRegistry;

// The layout every saved document carries.
inline constexpr std::int64_t currentSchemaVersion = 41;

// Per typed-text step, the last fixture number used.
using FixtureIDMap = std::map<Uuid, std::int64_t>;

// The store file's document.
struct PersistedData {
    std::int64_t schemaVersion = currentSchemaVersion;
    std::vector<std::shared_ptr<Macro>> macros;
    FixtureIDMap actionIDToLastFixtureIDMap;

    // {"schemaVersion", "macros", "actionIDToLastFixtureIDMap"} in that order; the map as [id, n, id, n, …].
    json::Object toJson() const;
    // All three keys are required; the version is taken as read.
    static json::Result<PersistedData> fromJson(const json::Value& value, const ActionRegistry& registry,
                                                MacroContext context);
};

json::Value encodeFixtureIDMap(const FixtureIDMap& map);
json::Result<FixtureIDMap> decodeFixtureIDMap(const json::Value& value);

} // namespace quillory
