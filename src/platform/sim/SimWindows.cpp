#include "platform/sim/SimWindows.h"

#include "platform/sim/SimAccessibilityTree.h"
#include "platform/sim/SimWorkspace.h"

#include <algorithm>

namespace quillory::sim {

using Lock = std::lock_guard<std::recursive_mutex>;

SimWindows::SimWindows(DesktopModel& model, std::function<std::size_t()> ownApp) : model_(model), ownApp_(std::move(ownApp)) {}

SimWindows::~SimWindows() { *alive_ = false; }

std::size_t SimWindows::app() {
    if (!app_) {
        app_ = ownApp_();
        // Another app coming to the front takes the keyboard from the program's key window.
        active_ = programIsActive();
        activations_ = model_.workspace->onDidActivate([this](const platform::RunningApp& app) {
            const bool wasActive = std::exchange(active_, app.pid == model_.apps.at(*app_)->pid);
            if (wasActive && !active_ && key_) key_->didResignKey_.send();
        });
    }
    return *app_;
}

bool SimWindows::programIsActive() const {
    Lock lock(model_.mutex);
    return app_ && model_.frontmost == app_;
}

std::shared_ptr<platform::Window> SimWindows::create(platform::WindowSpec spec) {
    const auto index = app();
    std::int64_t number = 0;
    {
        Lock lock(model_.mutex);
        while (model_.windows.contains(model_.nextWindowNumber)) ++model_.nextWindowNumber;
        number = model_.nextWindowNumber++;
        SimWindowState state;
        state.number = number;
        state.app = index;
        state.title = spec.title;
        state.frame = model_.flipped(spec.contentRect);
        state.layer = spec.level;
        state.closed = true; // made hidden, as a new window is
        state.axNode = model_.ax->createWindowElement(index, number).identity();
        model_.windows.emplace(number, state);
    }
    std::shared_ptr<SimWindow> window(new SimWindow(*this, number, std::move(spec)));
    std::erase_if(windows_, [](const auto& w) { return w.expired(); });
    windows_.push_back(window);
    return window;
}

std::vector<std::shared_ptr<platform::Window>> SimWindows::all() const {
    std::vector<std::shared_ptr<platform::Window>> out;
    for (auto& weak : windows_)
        if (auto w = weak.lock()) out.push_back(std::move(w));
    return out;
}

std::shared_ptr<SimWindow> SimWindows::window(std::int64_t number) const {
    for (auto& weak : windows_)
        if (auto w = weak.lock(); w && w->number_ == number) return w;
    return nullptr;
}

std::shared_ptr<SimWindow> SimWindows::keyWindow() const { return key_ ? window(key_->number_) : nullptr; }

void SimWindows::makeKey(SimWindow* window) {
    if (key_ == window) return;
    if (key_) key_->resignKey();
    key_ = window;
}

bool SimWindows::closeByUser(std::int64_t number) {
    auto w = window(number);
    if (!w) return false;
    w->close();
    return true;
}

void SimWindows::deliver(const platform::LocalEvent& event, std::optional<std::int64_t> number) {
    if (platform::isMouseButtonEvent(event.type)) {
        auto w = number ? window(*number) : nullptr;
        if (!w) return;
        // A press in a window that may take the keyboard makes it the key window.
        if (platform::isMouseDownEvent(event.type) && w->canBecomeKey()) makeKey(w.get());
        w->deliver(event);
        return;
    }
    if (auto key = keyWindow()) key->deliver(event);
}

} // namespace quillory::sim
