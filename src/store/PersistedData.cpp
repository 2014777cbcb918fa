#include "store/PersistedData.h"

#include "core/Queue.h"

#include <boost/json/monotonic_resource.hpp>

#include <algorithm>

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

std::string SerializedDocument::joined() const {
    // One block of the final size: growing it part by part copies the whole store again and again.
    std::size_t size = head.size() + tail.size() + macros.size();
    for (const auto& part : macros) size += part->size();
    std::string text;
    text.reserve(size);
    text += head;
    for (std::size_t i = 0; i < macros.size(); ++i) {
        if (i > 0) text += ',';
        text += *macros[i];
    }
    text += tail;
    return text;
}

SerializedDocument PersistedData::serializedParts(Dispatcher& dispatcher) const {
    SerializedDocument parts;
    parts.macros.resize(macros.size());
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < macros.size(); ++i)
        if (!(parts.macros[i] = macros[i]->keptStoredText())) changed.push_back(i);
    // Large enough that a slice costs more than handing it to a thread, small enough to spread a large store.
    constexpr std::size_t macrosPerSlice = 16;
    const std::size_t slices = (changed.size() + macrosPerSlice - 1) / macrosPerSlice;
    std::vector<std::string> encoded(changed.size());
    dispatcher.concurrentPerform(slices, [&](std::size_t slice) {
        // Each slice's trees are dropped once written, so they go in a resource of this slice's own.
        boost::json::monotonic_resource storage;
        json::StorageScope scope(&storage);
        const std::size_t end = std::min(changed.size(), (slice + 1) * macrosPerSlice);
        for (std::size_t n = slice * macrosPerSlice; n < end; ++n)
            json::serializeInto(encoded[n], json::Value(macros[changed[n]]->toJson()));
    });
    // Kept on this thread, which owns the macros.
    for (std::size_t n = 0; n < changed.size(); ++n)
        parts.macros[changed[n]] = macros[changed[n]]->keepStoredText(std::move(encoded[n]));
    parts.head = R"({"schemaVersion":)";
    json::serializeInto(parts.head, json::Value(schemaVersion));
    parts.head += R"(,"macros":[)";
    parts.tail = R"(],"actionIDToLastFixtureIDMap":)";
    json::serializeInto(parts.tail, encodeFixtureIDMap(actionIDToLastFixtureIDMap));
    parts.tail += '}';
    return parts;
}

std::string PersistedData::serialized(Dispatcher& dispatcher) const { return serializedParts(dispatcher).joined(); }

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
