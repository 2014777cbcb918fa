#pragma once

#include "core/Clock.h"
#include "core/Json.h"
#include "core/LocaleSettings.h"
#include "core/Published.h"
#include "model/Action.h"
#include "model/StepKindBase.h"
#include "model/DateFormat.h"

#include <expected>
#include <memory>
#include <optional>

namespace quillory {

// Types the current date in a format the user chose.
class InsertDateAction final : public StepKindBase<InsertDateAction, StepPlace::recordedApp> {
public:
    InsertDateAction(DateFormat dateFormat, std::uint64_t waitTime, std::optional<AccessibilityApp> app,
                     std::optional<AccessibilityApp> previouslySelectedApp);

    static std::expected<std::shared_ptr<InsertDateAction>, json::JsonError> fromJson(const boost::json::object& object);

    ActionType actionType() const override { return ActionType::insertDate; }
    std::string description() const override;
    boost::json::object toJson() const override;
    std::string title() const override;
    std::shared_ptr<Action> copy() const override;

    const DateFormat& dateFormat() const { return dateFormat_; }
    void setDateFormat(DateFormat format) {
        noteChange();
        dateFormat_ = std::move(format);
    }

    // The text the step types now; the clock is read once, so every part shows the same instant.
    std::string formattedCurrentDate(const Clock& clock, const LocaleSettings& locale) const;

private:
    friend StepKindBase;
    Published<DateFormat> dateFormat_;
    std::optional<AccessibilityApp> app_;
};

} // namespace quillory
