#include "platform/sim/SimAlerts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quillory::sim {

void SimAlerts::beginSheet(platform::Window& window, platform::AlertSpec spec,
                           std::function<void(platform::AlertAnswer)> done) {
    shown_.push_back({std::move(spec), window.windowNumber(), false});
    open_.push_back({shown_.size() - 1, std::move(done)});
}

void SimAlerts::endSheet(platform::Window& window) {
    auto open = std::find_if(open_.begin(), open_.end(),
                             [&](const Open& o) { return shown_[o.shownIndex].sheetWindow == window.windowNumber(); });
    if (open == open_.end()) return;
    shown_[open->shownIndex].ended = true;
    open_.erase(open);
}

platform::AlertAnswer SimAlerts::runModal(platform::AlertSpec spec) {
    shown_.push_back({std::move(spec), std::nullopt, true});
    if (modalAnswers_.empty()) {
        std::fprintf(stderr, "modal alert \"%s\" shown with no answer queued\n", shown_.back().spec.messageText.c_str());
        std::abort();
    }
    auto answer = modalAnswers_.front();
    modalAnswers_.pop_front();
    return answer;
}

const ShownAlert* SimAlerts::openSheet() const { return open_.empty() ? nullptr : &shown_[open_.front().shownIndex]; }

bool SimAlerts::answer(std::size_t buttonIndex, platform::CheckState checkbox, int popUpIndex) {
    if (open_.empty()) return false;
    auto sheet = std::move(open_.front());
    open_.pop_front();
    shown_[sheet.shownIndex].answered = true;
    platform::AlertAnswer answer{platform::firstButtonResponse + static_cast<int>(buttonIndex), checkbox, popUpIndex};
    if (popUpIndex < 0 && shown_[sheet.shownIndex].spec.popUp) answer.popUpIndex = shown_[sheet.shownIndex].spec.popUp->selectedIndex;
    main_.post([done = std::move(sheet.done), answer] {
        if (done) done(answer);
    });
    return true;
}

bool SimAlerts::press(std::string_view buttonTitle, int popUpIndex) {
    return press(buttonTitle, platform::CheckState::off, popUpIndex);
}

bool SimAlerts::press(std::string_view buttonTitle, platform::CheckState checkbox, int popUpIndex) {
    const auto* sheet = openSheet();
    if (!sheet) return false;
    auto& buttons = sheet->spec.buttons;
    auto found = std::find(buttons.begin(), buttons.end(), buttonTitle);
    if (found == buttons.end()) return false;
    return answer(static_cast<std::size_t>(found - buttons.begin()), checkbox, popUpIndex);
}

} // namespace quillory::sim
