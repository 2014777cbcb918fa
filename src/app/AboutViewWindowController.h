#pragma once

#include "app/AboutView.h"
#include "core/Queue.h"
#include "platform/Shell.h"

#include <memory>

namespace quillory {

// Owns the About window: 490 × 200, titled and closable but neither resizable nor miniaturizable, no visible
// title, movable by its background. Closing hides it; showing again brings back the same window. Main queue only.
class AboutViewWindowController {
public:
    struct Services {
        platform::Shell shell;
        Queue& mainQueue;
    };

    static constexpr Size windowSize{490, 200};
    static constexpr platform::StyleMask windowStyle =
        platform::style::titled | platform::style::closable | platform::style::fullSizeContentView;

    // Builds the window around the view; it is not shown until `showWindow`.
    AboutViewWindowController(Services services, AboutView view);

    // Brings the window to the front; the caller centres it.
    void showWindow();
    std::shared_ptr<platform::Window> window() const { return window_; }
    platform::ViewHost& contentHost() const { return *host_; }

private:
    Services services_;
    AboutView view_;
    std::shared_ptr<platform::ViewHost> host_;
    std::shared_ptr<platform::Window> window_;
};

} // namespace quillory
