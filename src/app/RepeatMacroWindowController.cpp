#include "app/RepeatMacroWindowController.h"

#include "platform/EventTapHost.h"

namespace quillory {

RepeatMacroWindowController::RepeatMacroWindowController(Services services)
    : services_(services), view_(services.view) {
    platform::WindowSpec spec;
    spec.contentRect = {{0, 0}, {268, 88}};
    spec.style = platform::style::borderless;
    spec.opaque = false;
    spec.movableByBackground = true;
    spec.titleVisible = false;
    spec.background = "clear";
    window_ = services_.windows.create(spec);
    if (!window_) return;
    // A borderless window would otherwise never take the keyboard.
    window_->setCanBecomeKey(true);
    host_ = std::make_shared<platform::ViewHost>(services_.mainQueue, [this] { return view_.render(); });
    window_->setContent(host_);
    view_.isShown = [this] { return window_->isVisible(); };
    view_.close = [this] { close(); };
    view_.changed = [this] { host_->setNeedsRender(); };
    resignKey_ = window_->onDidResignKey([this] { close(); });
    view_.setUpViews();
    keyMonitor_ = services_.view.appHost.addLocalMonitor(
        platform::eventMaskBit(platform::EventType::keyDown),
        [this](const platform::LocalEvent& event) { return view_.handleKeyDown(event); });
}

void RepeatMacroWindowController::show(RepeatMacroWindowLabelType labelType) {
    if (!window_) return;
    window_->makeKeyAndOrderFront();
    window_->setLevel(platform::level::floating);
    window_->center();
    window_->orderFrontRegardless();
    window_->makeKeyAndOrderFront();
    view_.labelType = std::move(labelType);
    view_.setUpViews();
    services_.view.appHost.activateSelf(true);
}

void RepeatMacroWindowController::close() {
    if (window_ && window_->isVisible()) window_->close();
}

} // namespace quillory
