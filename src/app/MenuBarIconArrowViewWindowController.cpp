#include "app/MenuBarIconArrowViewWindowController.h"

#include "input/AXUIElement.h"
#include "input/ScreenGeometry.h"
#include "platform/Images.h"

namespace quillory {

MenuBarIconArrowViewWindowController::MenuBarIconArrowViewWindowController(Services services)
    : services_(std::move(services)) {
    const std::string image =
        platform::namedImageFile(services_.bundle, "menu-bar-icon-arrow").value_or("menu-bar-icon-arrow");
    view_ = std::make_unique<MenuBarIconArrowView>(image, [this] {
        if (host_) host_->setNeedsRender();
    });
    host_ = std::make_shared<platform::ViewHost>(services_.mainQueue, [view = view_.get()] { return view->render(); });

    platform::WindowSpec spec;
    spec.contentRect = {{0, 0}, windowSize};
    spec.style = platform::style::fullSizeContentView;
    spec.opaque = false;
    spec.background = "clear";
    spec.level = platform::level::modalPanel;
    window_ = services_.shell.windows.create(spec);
    window_->setTitle("");
    window_->setContent(host_);
    window_->setOpaque(false);
    window_->setBackground("clear");
    window_->setLevel(platform::level::modalPanel);
    // A pointer, not a place to type: it never takes the keyboard from the window the user is in.
    window_->setCanBecomeKey(false);
}

MenuBarIconArrowViewWindowController::~MenuBarIconArrowViewWindowController() {
    *alive_ = false;
    invalidateRedrawTimer();
}

void MenuBarIconArrowViewWindowController::invalidateRedrawTimer() {
    if (redrawTimer_) services_.mainQueue.cancel(*redrawTimer_);
    redrawTimer_.reset();
}

std::optional<Rect> MenuBarIconArrowViewWindowController::trayItemFrame() const {
    auto& tree = services_.accessibility;
    const auto application = tree.application(services_.ownProcess);
    const auto extras = AXUIElement::extrasMenuBar(tree, application);
    if (!extras) return std::nullopt;
    const auto items = AXUIElement::children(tree, *extras);
    if (!items) return std::nullopt;
    const std::string ownIdentifier = services_.bundle.bundleIdentifier();
    for (const auto& item : *items) {
        const auto owner = AXUIElement::app(tree, services_.workspace, item);
        if (owner && owner->bundleIdentifier == ownIdentifier) return AXUIElement::rectAttribute(tree, item, "AXFrame");
    }
    return std::nullopt;
}

void MenuBarIconArrowViewWindowController::show() {
    if (!window_) return;
    const auto item = trayItemFrame();
    if (!item) return;

    window_->makeKeyAndOrderFront();
    // Centred under the item, its top edge at the item's bottom edge, taking the item to sit at the top of the
    // primary screen.
    const Size size = window_->frame().size;
    const double screenHeight = NSScreen::primary(services_.screens).frame.size.height;
    window_->setFrame({{item->midX() - size.width / 2, screenHeight - size.height - item->size.height}, size});

    // One cycle at a time: a `show` from outside while a tick is pending replaces that tick, so stopping the
    // timer always ends the cycle. Default mode only: the tick waits while the tray menu is open, and shows the window again once it closes.
    invalidateRedrawTimer();
    redrawTimer_ = services_.mainQueue.postAfter(
        redrawInterval,
        [this, alive = alive_] {
            if (!*alive) return;
            redrawTimer_.reset();
            show();
        },
        TimerMode::defaultOnly);
}

MenuBarIconArrowViewWindowController&
MenuBarIconArrowWindowHolder::replace(std::unique_ptr<MenuBarIconArrowViewWindowController> controller) {
    dismiss();
    controller_ = std::move(controller);
    return *controller_;
}

void MenuBarIconArrowWindowHolder::dismiss() {
    if (!controller_) return;
    controller_->invalidateRedrawTimer();
    if (auto window = controller_->window()) window->close();
    controller_.reset();
}

void MenuBarIconArrowWindowHolder::hideWindow() {
    if (!controller_) return;
    if (auto window = controller_->window()) window->close();
}

} // namespace quillory
