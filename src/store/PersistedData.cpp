#include "store/PersistedData.h"

namespace quillory {

json::Value encodeFixtureIDMap(const FixtureIDMap& map) { return json::encodeAlternating(map); }

json::Result<FixtureIDMap> decodeFixtureIDMap(const json::Value& value) {
    auto pairs = json::decodeAlternating<Uuid, std::int64_t>(value);
    if (!pairs) return std::unexpected(pairs.error());
    FixtureIDMap map;
    for (auto& [id, number] : *pairs) map.insert_or_assign(id, number);
    return map;
}

json::Object PersistedData::toJson() const {
    json::Array list(json::currentStorage());
    list.reserve(macros.size());
    for (const auto& macro : macros) list.push_back(macro->toJson());
    json::Object object(json::currentStorage());
    object.reserve(3);
    object.emplace("schemaVersion", schemaVersion);
    object.emplace("macros", std::move(list));
    object.emplace("actionIDToLastFixtureIDMap", encodeFixtureIDMap(actionIDToLastFixtureIDMap));
    return object;
}

json::Result<PersistedData> PersistedData::fromJson(const json::Value& value, const ActionRegistry& registry,
                                                    MacroContext context) {
    json::ObjectReader reader(value);
    auto version = reader.required<std::int64_t>("schemaVersion");
    auto macros = reader.required("macros", [&](const json::Value& list) {
        return json::decodeArray(list, [&](const json::Value& item) { return Macro::fromJson(item, registry, context); });
    });
    auto map = reader.required("actionIDToLastFixtureIDMap", decodeFixtureIDMap);
    if (!reader.ok()) return std::unexpected(*reader.error());
    return PersistedData{version, std::move(macros), std::move(map)};
}

} // namespace quillory
