#pragma once

#include "core/Published.h"
#include "model/Action.h"
#include "model/ActionBase.h"

#include <optional>

namespace quillory {

// Where a step kind finds the application it acts in, and with it the scope of its macro's hotkey.
enum class StepPlace {
    // Its own `app_` field: the application it was recorded in, when one was.
    recordedApp,
    // The tab it was recorded on: the fields `originatingBrowser_` and `tabURL_`.
    browserTab,
    // Nowhere: the step acts on no application.
    nowhere,
};

// The overrides every observable step kind shares, read from the kind's own fields (a kind makes this base its
// friend). The kind still writes what differs: its type, texts, stored form and copy.
template <class Kind, StepPlace Place>
class StepKindBase : public ActionBase, public ObservableObject {
public:
    std::optional<AccessibilityApp> app() const override {
        if constexpr (Place == StepPlace::recordedApp) return recordedApp();
        else if constexpr (Place == StepPlace::browserTab) return applicationOf(kind().originatingBrowser_);
        else return std::nullopt;
    }
    AppScope scope() const override {
        if constexpr (Place == StepPlace::recordedApp) return appRuleScope(recordedApp());
        else if constexpr (Place == StepPlace::browserTab) return tabRuleScope(kind().tabURL_, kind().originatingBrowser_);
        else return AppScope::global();
    }
    ObservableObject* observable() override { return this; }

protected:
    using ActionBase::ActionBase;

private:
    const Kind& kind() const { return static_cast<const Kind&>(*this); }
    // The field is a plain optional or a published one.
    std::optional<AccessibilityApp> recordedApp() const {
        if constexpr (requires { kind().app_.get(); }) return kind().app_.get();
        else return kind().app_;
    }
};

} // namespace quillory
