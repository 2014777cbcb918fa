#pragma once

#include "core/Queue.h"
#include "platform/Shell.h"
#include "platform/ViewTree.h"

#include <functional>
#include <memory>

namespace quillory {

// Owns the first-run window: 600 × 450, titled and closable, no visible title, movable by its background. It is
// not the window's delegate, so closing the window leaves the activation policy alone. Main queue only.
class OnboardingViewWindowController {
public:
    struct Services {
        platform::Shell shell;
        Queue& mainQueue;
    };

    static constexpr Size windowSize{600, 450};
    static constexpr platform::StyleMask windowStyle =
        platform::style::titled | platform::style::closable | platform::style::fullSizeContentView;

    // Builds the window around the onboarding view's render (none: an empty view until the flow exists); the
    // window is not shown until `show`.
    explicit OnboardingViewWindowController(Services services, std::function<platform::ViewNode()> render = {});

    // Makes the process a regular application and brings the window to the front, centred.
    void show();
    std::shared_ptr<platform::Window> window() const { return window_; }
    platform::ViewHost& contentHost() const { return *host_; }

private:
    Services services_;
    std::shared_ptr<platform::ViewHost> host_;
    std::shared_ptr<platform::Window> window_;
};

} // namespace quillory
