#pragma once

#include "actions/FixtureCounter.h"
#include "actions/TypedTextFields.h"
#include "core/Json.h"
#include "core/Published.h"
#include "elements/BrowserElementHandle.h"
#include "model/Action.h"
#include "model/StepKindBase.h"

#include <boost/url/url.hpp>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// A text typed into whatever application is frontmost. The text is held in the pieces the keys typed.
class TypedTextAction final : public StepKindBase<TypedTextAction, StepPlace::recordedApp>,
                              public TypedTextFields {
public:
    TypedTextAction(std::vector<std::string> keyStrings, std::uint64_t waitTime, std::optional<AccessibilityApp> app,
                    std::optional<AccessibilityApp> previouslySelectedApp);

    static std::expected<std::shared_ptr<TypedTextAction>, json::JsonError> fromJson(const boost::json::object& object);

    ActionType actionType() const override { return ActionType::typedText; }
    std::string description() const override;
    boost::json::object toJson() const override;
    std::string title() const override;
    std::shared_ptr<Action> copy() const override;

    // The pieces joined without separator.
    std::string text() const override;

private:
    friend StepKindBase;
    std::optional<AccessibilityApp> app_;
};

} // namespace quillory
