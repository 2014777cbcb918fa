#pragma once

#include "platform/AccessibilityTree.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"

#include <optional>
#include <string_view>

namespace quillory {

class LogSink;

// Where the Dock is, so that a click on a hidden Dock can first reveal it. Keeps no state: every answer reads the
// Dock's preferences and its Accessibility tree afresh. Main thread only.
class Dock {
public:
    enum class Orientation { bottom, left, right };

    struct Services {
        platform::Workspace& workspace;
        platform::AccessibilityTree& accessibility;
        const platform::Screens& screens;
        LogSink& log;
    };

    explicit Dock(Services services) : services_(services) {}

    // "autohide" reads as the integer 1 (a Boolean true does).
    bool isAutohidden() const;
    // "orientation"; bottom when missing, not text or unknown.
    Orientation orientation() const;
    // The screen that holds the Dock's list; for a hidden Dock, the point the list slides in from.
    std::optional<platform::ScreenInfo> screen() const;

private:
    Services services_;
};

std::string_view rawValue(Dock::Orientation orientation);

} // namespace quillory
