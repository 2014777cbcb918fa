#pragma once

#include "core/Json.h"
#include "core/Uuid.h"
#include "model/AccessibilityApp.h"
#include "model/StepKindBase.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace quillory {

// What the pause kinds share: the application they were recorded in, the announced wait-time setter, and the
// stored fields "id", "waitTime" and "app". The kind adds its texts and whatever else it stores.
template <class Kind>
class WaitStepBase : public StepKindBase<Kind, StepPlace::recordedApp> {
public:
    // Announced to observers like a published field.
    void setWaitTime(std::uint64_t milliseconds) {
        this->objectWillChange.send();
        this->noteChange();
        this->waitTime_ = milliseconds;
    }

protected:
    WaitStepBase(std::uint64_t waitTime, std::optional<AccessibilityApp> app,
                 std::optional<AccessibilityApp> previouslySelectedApp = std::nullopt)
        : StepKindBase<Kind, StepPlace::recordedApp>(waitTime, std::move(previouslySelectedApp)), app_(std::move(app)) {}

    struct StoredFields {
        Uuid id;
        std::uint64_t waitTime;
        std::optional<AccessibilityApp> app;
    };
    static StoredFields readStoredFields(json::ObjectReader& r) {
        return {r.required<Uuid>("id"), r.required<std::uint64_t>("waitTime"), r.lenient<AccessibilityApp>("app")};
    }
    // The stored step again, made from its wait time, its application and the kind's `more`.
    template <class... More> static std::shared_ptr<Kind> restored(const StoredFields& fields, More&&... more) {
        auto step = std::make_shared<Kind>(fields.waitTime, fields.app, std::forward<More>(more)...);
        step->restoreId(fields.id);
        return step;
    }
    json::ObjectWriter storedFields() const {
        json::ObjectWriter writer;
        writer.add("id", this->id()).add("waitTime", this->waitTime()).addOrNull("app", app_);
        return writer;
    }

    std::optional<AccessibilityApp> app_;

private:
    friend StepKindBase<Kind, StepPlace::recordedApp>;
};

} // namespace quillory
