#include "platform/sim/SimApp.h"

namespace quillory::sim {

using platform::AXElement;

AXElement SimApp::element() const { return model_->ax->appElement(index_); }

SimElement SimApp::addWindow(std::string title, Rect frame, std::optional<std::int64_t> number) {
    std::lock_guard lock(model_->mutex);
    std::int64_t n = number.value_or(0);
    if (!number || model_->windows.contains(n)) {
        while (model_->windows.contains(model_->nextWindowNumber)) ++model_->nextWindowNumber;
        n = model_->nextWindowNumber++;
    }
    auto before = model_->mainWindowOf(index_);
    SimWindowState w;
    w.number = n;
    w.app = index_;
    w.title = std::move(title);
    w.frame = frame;
    w.axNode = model_->ax->createWindowElement(index_, n).identity();
    model_->windows.emplace(n, w);
    model_->zOrder.insert(model_->zOrder.begin(), n);
    if (state().running) {
        model_->ax->postNotification(AXElement(w.axNode), "AXWindowCreated");
        model_->ax->noteMainWindowMayHaveChanged(index_, before);
    }
    return {*model_->ax, index_, AXElement(w.axNode)};
}

std::optional<SimElement> SimApp::window(std::string_view title) const {
    std::lock_guard lock(model_->mutex);
    for (auto number : model_->windowsOf(index_)) {
        auto& w = model_->windows.at(number);
        if (w.title == title) return SimElement(*model_->ax, index_, AXElement(w.axNode));
    }
    return std::nullopt;
}

std::vector<std::int64_t> SimApp::windowNumbers() const {
    std::lock_guard lock(model_->mutex);
    return model_->windowsOf(index_);
}

SimElement SimApp::menuBar() {
    std::lock_guard lock(model_->mutex);
    if (!state().menuBar) {
        // Not through createElement's parent link: the app element lists its menu bar itself.
        auto bar = model_->ax->createElement(index_, AXElement(), "AXMenuBar");
        model_->ax->setValue(bar, "AXParent", element());
        double width = model_->screens.empty() ? 0.0 : model_->screens.front().frame.size.width;
        model_->ax->setValue(bar, "AXFrame", Rect{{0, 0}, {width, 25}});
        state().menuBar = bar.identity();
    }
    return {*model_->ax, index_, AXElement(state().menuBar)};
}

SimElement SimApp::addAppLevelElement(std::string role, Rect frame) {
    SimElement app(*model_->ax, index_, element());
    return app.child(std::move(role), frame);
}

} // namespace quillory::sim
