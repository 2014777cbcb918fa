#pragma once

#include "app/RepeatMacroViewController.h"
#include "core/Subscription.h"
#include "platform/ViewTree.h"
#include "platform/Window.h"
#include "platform/Windows.h"

#include <memory>

namespace quillory {

// The one repeat prompt: a small borderless floating window, closed (not destroyed) when it loses the keyboard.
class RepeatMacroWindowController {
public:
    struct Services {
        platform::Windows& windows;
        Queue& mainQueue;
        RepeatMacroViewController::Services view;
    };

    explicit RepeatMacroWindowController(Services services);
    RepeatMacroWindowController(const RepeatMacroWindowController&) = delete;
    RepeatMacroWindowController& operator=(const RepeatMacroWindowController&) = delete;

    // The command handler's showing: in front of every application, centred, with the keyboard.
    void show(RepeatMacroWindowLabelType labelType);
    void close();

    const std::shared_ptr<platform::Window>& window() const { return window_; }
    RepeatMacroViewController& repeatMacroViewController() { return view_; }

private:
    Services services_;
    RepeatMacroViewController view_;
    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<platform::ViewHost> host_;
    Subscription resignKey_;
    // Installed once for the life of the prompt; it leaves every key alone while the prompt is hidden.
    Subscription keyMonitor_;
};

} // namespace quillory
