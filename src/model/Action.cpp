#include "model/Action.h"

#include "core/Published.h"

#include <algorithm>

namespace quillory {

std::uint64_t Action::changeStamp() const {
    // Stamps only grow, so the later of the two moves with either. Reading the signal changes nothing.
    const auto* signal = const_cast<Action*>(this)->observable();
    return signal != nullptr ? std::max(changeStamp_, signal->stateStamp()) : changeStamp_;
}

// Stamps are read from every step at each save, so the walk avoids casts and copies.
void appendChangeStamps(const std::vector<std::shared_ptr<Action>>& steps, std::vector<std::uint64_t>& out) {
    for (const auto& step : steps) {
        out.push_back(step ? step->changeStamp() : 0);
        if (step)
            if (const auto* nested = step->nestedSteps()) appendChangeStamps(*nested, out);
    }
}

AppScope appRuleScope(const std::optional<AccessibilityApp>& app) {
    return app ? AppScope::app(*app) : AppScope::global();
}

AppScope browserRuleScope(ExtensionSupportedBrowser browser) { return AppScope::app(applicationOf(browser)); }

AppScope tabRuleScope(const boost::urls::url_view& tabURL, ExtensionSupportedBrowser browser) {
    if (auto domain = websiteDomainOf(tabURL)) return AppScope::website(std::move(*domain));
    return browserRuleScope(browser);
}

const AccessibilityApp& dockApplication() {
    static const AccessibilityApp dock{"Dock", "com.apple.dock"};
    return dock;
}

AppScope dockRuleScope() { return AppScope::app(dockApplication()); }

std::string actionsDescription(const std::vector<std::shared_ptr<Action>>& actions) {
    std::string out = "[\n  ";
    for (std::size_t i = 0; i < actions.size(); ++i) {
        if (i > 0) out += ",\n  ";
        out += actions[i] ? actions[i]->description() : std::string("nil");
    }
    out += "\n]";
    return out;
}

} // namespace quillory
