#include "app/ConsoleAlerts.h"

namespace quillory {

platform::AlertAnswer ConsoleAlerts::lastButton(const platform::AlertSpec& spec) {
    const auto buttons = spec.buttons.empty() ? 0 : static_cast<int>(spec.buttons.size()) - 1;
    return {.response = platform::firstButtonResponse + buttons,
            .popUpIndex = spec.popUp ? spec.popUp->selectedIndex : -1};
}

void ConsoleAlerts::show(const platform::AlertSpec& spec) {
    if (!console_) return;
    console_(spec.informativeText.empty() ? spec.messageText : spec.messageText + ": " + spec.informativeText);
}

void ConsoleAlerts::beginSheet(platform::Window&, platform::AlertSpec spec,
                               std::function<void(platform::AlertAnswer)> done) {
    show(spec);
    if (!done) return;
    main_.post([weak = std::weak_ptr(generation_), generation = *generation_, answer = lastButton(spec),
                done = std::move(done)] {
        const auto current = weak.lock();
        if (current && *current == generation) done(answer);
    });
}

platform::AlertAnswer ConsoleAlerts::runModal(platform::AlertSpec spec) {
    show(spec);
    return lastButton(spec);
}

} // namespace quillory
