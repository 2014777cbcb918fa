#include "platform/sim/SimWindow.h"

#include "platform/sim/SimAccessibilityTree.h"
#include "platform/sim/SimWindows.h"
#include "platform/sim/SimWorkspace.h"

#include <algorithm>

namespace quillory::sim {

using Lock = std::lock_guard<std::recursive_mutex>;

SimWindow::SimWindow(std::int64_t number, platform::WindowSpec spec)
    : number_(number), spec_(std::move(spec)), frame_(spec_.contentRect) {}

SimWindow::SimWindow(SimWindows& owner, std::int64_t number, platform::WindowSpec spec)
    : owner_(&owner), ownerAlive_(owner.alive_), number_(number), spec_(std::move(spec)) {}

SimWindow::~SimWindow() {
    *alive_ = false;
    if (!owner_ || !*ownerAlive_) return;
    auto& model = owner_->model_;
    if (owner_->key_ == this) owner_->key_ = nullptr;
    Lock lock(model.mutex);
    auto it = model.windows.find(number_);
    if (it == model.windows.end()) return;
    auto before = model.mainWindowOf(it->second.app);
    model.ax->removeElement(platform::AXElement(it->second.axNode));
    it->second.closed = true;
    std::erase(model.zOrder, number_);
    model.ax->noteMainWindowMayHaveChanged(it->second.app, before);
}

Rect SimWindow::topLeftFrame() const {
    if (!owner_ || !*ownerAlive_) return {};
    Lock lock(owner_->model_.mutex);
    return owner_->model_.windows.at(number_).frame;
}

Rect SimWindow::frame() const {
    if (!owner_) return frame_;
    if (!*ownerAlive_) return {};
    return owner_->model_.flipped(topLeftFrame());
}

void SimWindow::setFrame(Rect frame, bool animate) {
    frame.size.width = std::max(frame.size.width, minSize_.width);
    frame.size.height = std::max(frame.size.height, minSize_.height);
    if (animate) animations_.push_back({this->frame(), frame});
    if (!owner_) {
        frame_ = frame;
        return;
    }
    if (!*ownerAlive_) return;
    auto& model = owner_->model_;
    const Rect topLeft = model.flipped(frame);
    // Through the accessibility tree, so the window's elements move with it; the program moving its own window
    // sends no notification of a move by someone else.
    model.ax->moveWindow(number_, topLeft.origin, false);
    model.ax->resizeWindow(number_, topLeft.size, false);
}

void SimWindow::center() {
    if (!owner_ || !*ownerAlive_) return;
    Rect visible;
    {
        Lock lock(owner_->model_.mutex);
        if (owner_->model_.screens.empty()) return;
        visible = owner_->model_.flipped(owner_->model_.screens.front().visibleFrame);
    }
    setFrame(platform::centeredFrame(visible, frame().size));
}

void SimWindow::setLevel(int level) {
    spec_.level = level;
    if (!owner_ || !*ownerAlive_) return;
    Lock lock(owner_->model_.mutex);
    owner_->model_.windows.at(number_).layer = level;
}

void SimWindow::setTitle(std::string title) {
    spec_.title = title;
    if (!owner_ || !*ownerAlive_) return;
    Lock lock(owner_->model_.mutex);
    owner_->model_.windows.at(number_).title = std::move(title);
}

platform::WindowSpec SimWindow::settings() const {
    auto out = spec_;
    out.contentRect = frame();
    return out;
}

bool SimWindow::canBecomeKey() const {
    return canBecomeKey_.value_or((spec_.style & (platform::style::titled | platform::style::resizable)) != 0);
}

void SimWindow::show(bool makeKey) {
    shown_ = true;
    if (owner_ && *ownerAlive_) {
        auto& model = owner_->model_;
        {
            Lock lock(model.mutex);
            auto& state = model.windows.at(number_);
            auto before = model.mainWindowOf(state.app);
            state.closed = false;
            std::erase(model.zOrder, number_);
            // In front of every window of its level and below, behind the windows of higher levels.
            auto at = std::find_if(model.zOrder.begin(), model.zOrder.end(),
                                   [&](std::int64_t n) { return model.windows.at(n).layer <= state.layer; });
            model.zOrder.insert(at, number_);
            model.ax->noteMainWindowMayHaveChanged(state.app, before);
        }
        if (makeKey && canBecomeKey()) owner_->makeKey(this);
        return;
    }
    if (makeKey && canBecomeKey()) key_ = true;
}

void SimWindow::makeKeyAndOrderFront() { show(true); }

void SimWindow::orderFrontRegardless() { show(false); }

void SimWindow::orderBack() {
    if (!shown_ || !owner_ || !*ownerAlive_) return;
    auto& model = owner_->model_;
    Lock lock(model.mutex);
    auto before = model.mainWindowOf(model.windows.at(number_).app);
    std::erase(model.zOrder, number_);
    model.zOrder.push_back(number_);
    model.ax->noteMainWindowMayHaveChanged(model.windows.at(number_).app, before);
}

void SimWindow::resignKey() {
    const bool wasKey = isKey();
    if (owner_ && *ownerAlive_) {
        if (owner_->key_ == this) owner_->key_ = nullptr;
    } else {
        key_ = false;
    }
    if (wasKey) didResignKey_.send();
}

void SimWindow::close() {
    if (!shown_) return;
    auto alive = alive_;
    willClose_.send();
    if (!*alive) return;
    shown_ = false;
    resignKey();
    if (!owner_ || !*ownerAlive_) return;
    auto& model = owner_->model_;
    Lock lock(model.mutex);
    auto& state = model.windows.at(number_);
    auto before = model.mainWindowOf(state.app);
    state.closed = true;
    std::erase(model.zOrder, number_);
    model.ax->noteMainWindowMayHaveChanged(state.app, before);
}

bool SimWindow::isVisible() const {
    if (!shown_) return false;
    if (!owner_ || !*ownerAlive_) return true;
    Lock lock(owner_->model_.mutex);
    return owner_->model_.isWindowVisible(owner_->model_.windows.at(number_));
}

bool SimWindow::isKey() const {
    if (!owner_) return key_ && shown_;
    return *ownerAlive_ && owner_->key_ == this && owner_->programIsActive();
}

std::optional<Rect> SimWindow::frameOfNode(std::string_view nodeId) const {
    auto it = nodeFrames_.find(std::string(nodeId));
    if (it == nodeFrames_.end()) return std::nullopt;
    const Rect window = owner_ ? topLeftFrame() : Rect{};
    return Rect{{window.minX() + it->second.minX(), window.minY() + it->second.minY()}, it->second.size};
}

Subscription SimWindow::addEventFilter(std::function<bool(const platform::LocalEvent&)> filter) {
    const auto id = nextHook_++;
    filters_.emplace_back(id, std::move(filter));
    return Subscription([this, id, alive = alive_] {
        if (*alive) std::erase_if(filters_, [id](const auto& entry) { return entry.first == id; });
    });
}

Subscription SimWindow::onEventDispatched(std::function<void(const platform::LocalEvent&)> fn) {
    return dispatched_.subscribe(std::move(fn));
}

Subscription SimWindow::onBackgroundMouseDown(std::function<void(const platform::LocalEvent&)> fn) {
    return backgroundMouseDown_.subscribe(std::move(fn));
}

bool SimWindow::deliver(const platform::LocalEvent& event) {
    auto alive = alive_;
    for (auto& [id, filter] : std::vector(filters_)) {
        if (!filter(event)) return false;
        if (!*alive) return false;
    }
    if (platform::isMouseDownEvent(event.type)) {
        const Rect window = owner_ ? topLeftFrame() : Rect{};
        const Point inWindow{event.location.x - window.minX(), event.location.y - window.minY()};
        const bool taken = std::any_of(nodeFrames_.begin(), nodeFrames_.end(),
                                       [&](const auto& node) { return node.second.contains(inWindow); });
        if (!taken) backgroundMouseDown_.send(event);
        if (!*alive) return true;
    }
    dispatched_.send(event);
    return true;
}

} // namespace quillory::sim
