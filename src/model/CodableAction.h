#pragma once

#include "core/Json.h"
#include "model/Action.h"
#include "model/ActionType.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <array>
#include <expected>
#include <functional>
#include <memory>
#include <vector>

namespace quillory {

class ActionRegistry;

// Reads one step's own object. The registry is passed on so that a kind holding nested steps can read them.
using ActionReader =
    std::function<std::expected<std::shared_ptr<Action>, json::JsonError>(const boost::json::object& action,
                                                                            const ActionRegistry& registry)>;

// Maps each tag to the reader of its class. Each kind registers itself through an explicit call made while the
// program (or a test) is assembled; nothing registers itself from a static initialiser.
class ActionRegistry {
public:
    // A later registration for the same tag replaces the earlier one.
    void registerReader(ActionType type, ActionReader reader);
    bool isRegistered(ActionType type) const;
    const ActionReader* reader(ActionType type) const;

private:
    std::array<ActionReader, actionTypeCount> readers_;
};

// A step together with its tag, the form in which macros and editor messages hold steps.
struct CodableAction {
    ActionType actionType;
    std::shared_ptr<Action> action;

    // The tag comes from the step's class.
    explicit CodableAction(std::shared_ptr<Action> step);

    // {"actionType": <tag>, "action": {<the step's own keys>}}.
    boost::json::object toJson() const;
    // Both keys are required; an unknown tag, or a tag whose kind has no reader, fails the read.
    static std::expected<CodableAction, json::JsonError> fromJson(const boost::json::value& value,
                                                                  const ActionRegistry& registry);
};

// A list of steps in their tagged forms, as macros and list steps store them; the first unreadable step fails
// the list and names its index.
json::Result<std::vector<std::shared_ptr<Action>>> decodeTaggedActions(const json::Value& value,
                                                                      const ActionRegistry& registry);
json::Array encodeTaggedActions(const std::vector<std::shared_ptr<Action>>& actions);

} // namespace quillory
