#include "app/OnboardingViewWindowController.h"

namespace quillory {

namespace {
platform::ViewNode emptyOnboardingView() {
    platform::ViewNode root{.kind = platform::ViewKind::vstack, .id = "onboarding"};
    root.attrs.frame.width = OnboardingViewWindowController::windowSize.width;
    root.attrs.frame.height = OnboardingViewWindowController::windowSize.height;
    return root;
}
} // namespace

OnboardingViewWindowController::OnboardingViewWindowController(Services services, std::function<platform::ViewNode()> render)
    : services_(std::move(services)) {
    host_ = std::make_shared<platform::ViewHost>(services_.mainQueue, render ? std::move(render) : emptyOnboardingView);
    platform::WindowSpec spec;
    spec.contentRect = {{0, 0}, windowSize};
    spec.style = windowStyle;
    spec.titlebarTransparent = true;
    window_ = services_.shell.windows.create(spec);
    window_->setTitle("");
    window_->setTitlebarTransparent(true);
    window_->setContent(host_);
    window_->setMovableByBackground(true);
    window_->setBackground("background");
}

void OnboardingViewWindowController::show() {
    if (!window_) return;
    services_.shell.appHost.setActivationPolicy(platform::ActivationPolicy::regular);
    window_->makeKeyAndOrderFront();
    window_->center();
}

} // namespace quillory
