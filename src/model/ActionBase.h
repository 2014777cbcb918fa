#pragma once

#include "core/Uuid.h"
#include "model/AccessibilityApp.h"
#include "model/Action.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace quillory {

// The common fields most step classes store: a kind derives from it and keeps its own content.
class ActionBase : public virtual Action {
public:
    const Uuid& id() const override { return id_; }
    std::uint64_t waitTime() const override { return waitTime_; }
    std::optional<AccessibilityApp> previouslySelectedApp() const override { return previouslySelectedApp_; }
    void setPreviouslySelectedApp(std::optional<AccessibilityApp> application) override {
        noteChange();
        previouslySelectedApp_ = std::move(application);
    }
    bool shouldAutomaticallyLaunchApp() const override { return shouldAutomaticallyLaunchApp_; }
    void setShouldAutomaticallyLaunchApp(bool value) override {
        noteChange();
        shouldAutomaticallyLaunchApp_ = value;
    }

protected:
    // A fresh id and the launch flag off, as every designated constructor gives.
    explicit ActionBase(std::uint64_t waitTime, std::optional<AccessibilityApp> previouslySelectedApp = std::nullopt)
        : id_(Uuid::random()), waitTime_(waitTime), previouslySelectedApp_(std::move(previouslySelectedApp)) {}
    // Only a reader restoring a stored step sets the id.
    void restoreId(const Uuid& id) {
        noteChange();
        id_ = id;
    }

    Uuid id_;
    std::uint64_t waitTime_ = 0;
    std::optional<AccessibilityApp> previouslySelectedApp_;
    bool shouldAutomaticallyLaunchApp_ = false;
};

} // namespace quillory
