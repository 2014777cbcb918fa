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
class Dispatcher;

// The layout every saved document carries.
inline constexpr std::int64_t currentSchemaVersion = 41;

// Per typed-text step, the last fixture number used.
using FixtureIDMap = std::map<Uuid, std::int64_t>;

// A document's stored text in parts, joined where it is written; the macros' parts are the texts the macros keep.
struct SerializedDocument {
    std::string head;
    std::vector<std::shared_ptr<const std::string>> macros;
    std::string tail;

    std::string joined() const;
};

// The store file's document.
struct PersistedData {
    std::int64_t schemaVersion = currentSchemaVersion;
    std::vector<std::shared_ptr<Macro>> macros;
    FixtureIDMap actionIDToLastFixtureIDMap;

    // {"schemaVersion", "macros", "actionIDToLastFixtureIDMap"} in that order; the map as [id, n, id, n, …].
    json::Object toJson() const;
    // The same as `json::serialize(toJson())`. Only the macros that changed since they last kept their text are
    // encoded, in slices through `dispatcher.concurrentPerform`, which may run them on other threads while the
    // caller waits, and then keep their new text. The caller must be the macros' own thread, so that nothing
    // changes them meanwhile; encoding only reads them.
    std::string serialized(Dispatcher& dispatcher) const;
    // The same text in parts, for a writer on another thread to join.
    SerializedDocument serializedParts(Dispatcher& dispatcher) const;
    // All three keys are required; the version is taken as read.
    static json::Result<PersistedData> fromJson(const json::Value& value, const ActionRegistry& registry,
                                                MacroContext context);
};

json::Value encodeFixtureIDMap(const FixtureIDMap& map);
json::Result<FixtureIDMap> decodeFixtureIDMap(const json::Value& value);

} // namespace quillory
