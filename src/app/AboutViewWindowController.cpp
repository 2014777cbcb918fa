#include "app/AboutViewWindowController.h"

#include "ui/main/MissingPageAlert.h"

namespace quillory {

AboutViewWindowController::AboutViewWindowController(Services services, AboutView view)
    : services_(std::move(services)), view_(std::move(view)) {
    // A link to a page this build has none of says so on the window.
    if (!view_.showMissingPage)
        view_.showMissingPage = [this] {
            if (window_) services_.shell.alerts.beginSheet(*window_, missingPageAlert(view_.localizer), [](platform::AlertAnswer) {});
        };
    host_ = std::make_shared<platform::ViewHost>(services_.mainQueue, [this] { return view_.render(); });
    platform::WindowSpec spec;
    spec.contentRect = {{0, 0}, windowSize};
    spec.style = windowStyle;
    spec.titlebarTransparent = true;
    spec.titleVisible = false;
    spec.movableByBackground = true;
    window_ = services_.shell.windows.create(spec);
    window_->setContent(host_);
}

void AboutViewWindowController::showWindow() {
    if (window_) window_->makeKeyAndOrderFront();
}

} // namespace quillory
