#pragma once

#include "platform/x11/DesktopEntries.h"
#include "platform/x11/GLibDispatcher.h"
#include "platform/x11/X11AppHost.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11EventPoster.h"
#include "platform/x11/X11EventTapHost.h"
#include "platform/x11/X11InputState.h"
#include "platform/x11/X11KeyboardLayout.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11Screens.h"
#include "platform/x11/X11WindowList.h"
#include "platform/x11/X11Workspace.h"

#include <memory>
#include <string>
#include <vector>

namespace quillory::x11 {

// Every service of the real X11 desktop, over one shared connection (the taps have one of their own), as sources
// on the GLib main loop. Build and use it on the main queue.
class X11Desktop {
public:
    // None when the display cannot be opened or lacks XInput2 2.1, XTest or XKB.
    static std::unique_ptr<X11Desktop> open(GLibDispatcher& dispatcher, std::vector<std::string> arguments, const char* displayName = nullptr);

    X11Connection& connection() { return *connection_; }
    X11EventTapHost& eventTaps() { return *taps_; }
    X11EventPoster& eventPoster() { return *poster_; }
    X11InputState& inputState() { return *input_; }
    X11KeyboardLayout& keyboardLayout() { return *layout_; }
    X11Screens& screens() { return *screens_; }
    X11WindowList& windowList() { return *windows_; }
    X11Workspace& workspace() { return *workspace_; }
    X11Pasteboard& pasteboard() { return *pasteboard_; }
    X11AppHost& appHost() { return *appHost_; }

private:
    X11Desktop() = default;
    std::unique_ptr<X11Connection> connection_;
    Subscription source_;
    DesktopEntries entries_;
    std::unique_ptr<X11EventTapHost> taps_;
    std::unique_ptr<X11KeyboardLayout> layout_;
    std::unique_ptr<X11EventPoster> poster_;
    std::unique_ptr<X11Screens> screens_;
    std::unique_ptr<X11InputState> input_;
    std::unique_ptr<X11WindowList> windows_;
    std::unique_ptr<X11Workspace> workspace_;
    std::unique_ptr<X11Pasteboard> pasteboard_;
    std::unique_ptr<X11AppHost> appHost_;
};

} // namespace quillory::x11
