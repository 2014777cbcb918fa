#include "model/CodableAction.h"

namespace quillory {

void ActionRegistry::registerReader(ActionType type, ActionReader reader) {
    readers_[static_cast<std::size_t>(type)] = std::move(reader);
}

bool ActionRegistry::isRegistered(ActionType type) const { return reader(type) != nullptr; }

const ActionReader* ActionRegistry::reader(ActionType type) const {
    auto index = static_cast<std::size_t>(type);
    if (index >= readers_.size() || !readers_[index]) return nullptr;
    return &readers_[index];
}

CodableAction::CodableAction(std::shared_ptr<Action> step)
    : actionType(step ? step->actionType() : ActionType::systemKeystroke), action(std::move(step)) {}

boost::json::object CodableAction::toJson() const {
    return json::ObjectWriter()
        .add("actionType", actionType)
        .addValue("action", action ? json::Value(action->toJson()) : json::Value(nullptr))
        .take();
}

std::expected<CodableAction, json::JsonError> CodableAction::fromJson(const boost::json::value& value,
                                                                      const ActionRegistry& registry) {
    json::ObjectReader reader(value);
    auto type = reader.required<ActionType>("actionType");
    auto body = reader.required("action", json::asObject);
    if (!reader.ok()) return std::unexpected(*reader.error());
    const ActionReader* read = registry.reader(type);
    if (read == nullptr)
        return std::unexpected(json::JsonError{"actionType", "no reader for \"" + std::string(rawValue(type)) + "\""});
    auto step = (*read)(*body, registry);
    if (!step) return std::unexpected(step.error().inKey("action"));
    if (!*step) return std::unexpected(json::JsonError{"action", "the reader made no step"});
    return CodableAction(std::move(*step));
}

json::Result<std::vector<std::shared_ptr<Action>>> decodeTaggedActions(const json::Value& value,
                                                                      const ActionRegistry& registry) {
    return json::decodeArray(value, [&](const json::Value& element) -> json::Result<std::shared_ptr<Action>> {
        auto tagged = CodableAction::fromJson(element, registry);
        if (!tagged) return std::unexpected(tagged.error());
        return std::move(tagged->action);
    });
}

json::Array encodeTaggedActions(const std::vector<std::shared_ptr<Action>>& actions) {
    json::Array out(json::currentStorage());
    out.reserve(actions.size());
    for (const auto& step : actions) out.push_back(CodableAction(step).toJson());
    return out;
}

} // namespace quillory
