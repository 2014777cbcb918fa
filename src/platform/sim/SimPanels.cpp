#include "platform/sim/SimPanels.h"

#include "platform/sim/SimUser.h"

#include <cstdio>
#include <cstdlib>

namespace quillory::sim {

void SimPopover::close() {
    if (!shown_) return;
    shown_ = false;
    main_.post([closed = closed_] {
        for (auto& fn : *closed)
            if (fn) fn();
    });
}

Subscription SimPopover::onDidClose(std::function<void()> fn) {
    closed_->push_back(std::move(fn));
    return Subscription([weak = std::weak_ptr(closed_), index = closed_->size() - 1] {
        if (auto closed = weak.lock()) (*closed)[index] = nullptr;
    });
}

SimPanels::SimPanels(Queue& mainQueue, SimUser* user) : main_(mainQueue) {
    if (user) outsideClicks_ = user->onClickOutside([this] { clickOutside(); });
}

std::optional<std::vector<platform::Path>> SimPanels::takeAnswer(const char* kind) {
    if (answers_.empty()) {
        std::fprintf(stderr, "%s panel shown with no answer queued\n", kind);
        std::abort();
    }
    auto answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

void SimPanels::beginSaveSheet(platform::Window& window, platform::SavePanelSpec spec,
                               std::function<void(std::optional<platform::Path>)> done) {
    shown_.push_back({window.windowNumber(), std::move(spec)});
    auto answer = takeAnswer("save");
    std::optional<platform::Path> path;
    if (answer && !answer->empty()) path = answer->front();
    main_.post([done = std::move(done), path] {
        if (done) done(path);
    });
}

void SimPanels::beginOpenSheet(platform::Window& window, platform::OpenPanelSpec spec,
                               std::function<void(std::vector<platform::Path>)> done) {
    shown_.push_back({window.windowNumber(), std::move(spec)});
    auto answer = takeAnswer("open");
    main_.post([done = std::move(done), paths = answer.value_or(std::vector<platform::Path>{})] {
        if (done) done(paths);
    });
}

std::shared_ptr<platform::Popover> SimPanels::showPopover(platform::PopoverSpec spec, Rect relativeTo,
                                                          platform::ViewRef view, platform::RectEdge edge) {
    auto popover = std::make_shared<SimPopover>(main_, std::move(spec), relativeTo, std::move(view), edge);
    popovers_.push_back(popover);
    return popover;
}

void SimPanels::clickOutside() {
    for (auto& popover : popovers_)
        if (popover->spec.transient) popover->close();
}

} // namespace quillory::sim
