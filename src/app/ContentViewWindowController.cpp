#include "app/ContentViewWindowController.h"

#include "browser/MinimumSupportedExtensionVersionChecker.h"
#include "core/Promise.h"
#include "input/ScreenGeometry.h"
#include "model/Macro.h"
#include "platform/EventTapHost.h"
#include "ui/main/ContentView.h"

namespace quillory {

namespace {

// A view that edits text: while one is the first responder, a click elsewhere in the window ends its editing.
bool isTextView(const platform::ViewNode& node) {
    return node.kind == platform::ViewKind::textField || node.kind == platform::ViewKind::tokenField;
}

double truncated(double value) { return static_cast<double>(static_cast<long long>(value)); }

} // namespace

ContentViewWindow::ContentViewWindow(std::shared_ptr<platform::Window> window) : window_(std::move(window)) {
    dispatched_ = window_->onEventDispatched([this](const platform::LocalEvent& event) { afterDispatch(event); });
}

void ContentViewWindow::afterDispatch(const platform::LocalEvent& event) {
    if (event.type != platform::EventType::leftMouseDown) return;
    const platform::Responder responder = window_->firstResponder();
    if (!responder) return;
    auto content = window_->content();
    const platform::ViewNode* node = content ? content->find(*responder) : nullptr;
    if (!node || !isTextView(*node)) return;
    // Frame and event location are both top-left global; a field that is not laid out cannot hold the click.
    const auto fieldFrame = window_->frameOfNode(*responder);
    if (fieldFrame && fieldFrame->contains(event.location)) return;
    window_->makeFirstResponder(std::nullopt);
}

MainWindowContent MainWindowContent::of(ContentView& view) {
    return {
        .render = [&view] { return view.render(); },
        .setWindowController = [&view](MainWindowController* controller) { view.setWindowController(controller); },
        .observed = view.observedObjects(),
    };
}

ContentViewWindowController::ContentViewWindowController(Services services, ContentView& view)
    : ContentViewWindowController(std::move(services), MainWindowContent::of(view)) {}

ContentViewWindowController::ContentViewWindowController(Services services, MainWindowContent content)
    : services_(std::move(services)), content_(std::move(content)) {
    platform::WindowSpec spec;
    spec.contentRect = {{0, 0}, normalSize};
    spec.style = normalStyle;
    auto window = services_.shell.windows.create(spec);
    window->center();

    if (content_.setWindowController) content_.setWindowController(this);
    host_ = std::make_shared<platform::ViewHost>(services_.mainQueue, content_.render);
    for (auto* object : content_.observed) host_->observe(*object);
    window->setContent(host_);
    window->makeKeyAndOrderFront();

    window->setTitlebarTransparent(true);
    window->setBackground(normalBackground);

    window_ = std::make_unique<ContentViewWindow>(std::move(window));
    willClose_ = window_->window().onWillClose([this] { windowWillClose(); });
}

ContentViewWindowController::~ContentViewWindowController() {
    if (content_.setWindowController) content_.setWindowController(nullptr);
}

std::shared_ptr<platform::Window> ContentViewWindowController::window() const {
    return window_ ? window_->shared() : nullptr;
}

void ContentViewWindowController::windowWillClose() {
    services_.shell.appHost.setActivationPolicy(platform::ActivationPolicy::accessory);
}

void ContentViewWindowController::show() {
    if (!window_) return;
    auto& window = window_->window();
    services_.shell.appHost.setActivationPolicy(platform::ActivationPolicy::regular);
    window.makeKeyAndOrderFront();
    if (services_.checkExtensionVersion) {
        services_.checkExtensionVersion(ExtensionSupportedBrowser::chrome);
        services_.checkExtensionVersion(ExtensionSupportedBrowser::firefox);
    }
    window.makeFirstResponder(std::nullopt);
}

void ContentViewWindowController::enterCompactMode(double width, double height) {
    if (!window_) return;
    auto& window = window_->window();
    services_.shell.appHost.setActivationPolicy(platform::ActivationPolicy::regular);
    window.setStyle(compactStyle);
    window.setCollectionBehavior(platform::collection::canJoinAllSpaces | platform::collection::fullScreenAuxiliary);
    // The level first, so the bar comes to the front of its level, above ordinary and floating windows.
    window.setLevel(platform::level::mainMenu);
    window.orderFrontRegardless();
    window.setMovableByBackground(true);
    window.setOpaque(false);
    window.setBackground(compactBackground);

    // Only the normal form's frame is worth going back to: a second entry while the bar is up keeps it.
    if (!isCompact_) previousNormalWindowFrame_ = window.frame();
    isCompact_ = true;

    const auto screen = NSScreen::primary(services_.screens).frame;
    const double w = truncated(width), h = truncated(height);
    const Rect bar{{truncated(screen.size.width) - w - 10, truncated(screen.size.height) - h - 33}, {w, h}};
    window.setFrame(bar, true);
}

void ContentViewWindowController::expandCompactWindow(const Macro& macro) {
    if (!window_) return;
    auto& window = window_->window();
    const auto groups = macro.appScopeActionGroups();
    std::size_t rows = groups.size();
    for (const auto& group : groups) rows += group.actions.size();
    const double needed = static_cast<double>(rows) * 25 + 60;
    const double half = NSScreen::primary(services_.screens).visibleFrame.size.height / 2;

    const Rect frame = window.frame();
    if (frame.size.height >= needed || frame.size.height >= half) return;
    // The top edge stays; the bar grows downwards to half the visible height in one step.
    const Rect grown{{frame.minX(), frame.minY() - (half - frame.size.height)}, {frame.size.width, half}};
    window.setFrame(grown, true);
}

void ContentViewWindowController::exitCompactMode() {
    if (!window_) return;
    auto& window = window_->window();
    window.setStyle(normalStyle);
    window.setCollectionBehavior(platform::collection::none);
    window.setLevel(platform::level::normal);
    window.makeKeyAndOrderFront();
    window.setMovableByBackground(false);
    window.setOpaque(true);
    window.setBackground(normalBackground);
    isCompact_ = false;
    if (previousNormalWindowFrame_) window.setFrame(*previousNormalWindowFrame_, true);
}

std::function<void(ExtensionSupportedBrowser)>
ContentViewWindowController::versionChecks(MinimumSupportedExtensionVersionChecker& checker) {
    return [&checker](ExtensionSupportedBrowser browser) {
        // The checker's alerts are the outcome; nobody waits for the promise.
        auto [promise, resolver] = Promise<void>::pending();
        checker.check(std::move(resolver), browser);
    };
}

} // namespace quillory
