#pragma once

#include "core/Geometry.h"
#include "core/Subscription.h"
#include "platform/Types.h"
#include "platform/UiTypes.h"
#include "platform/Window.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory::platform {

class ViewHost;

struct SavePanelSpec {
    std::string nameFieldStringValue;          // the proposed file name
    bool extensionHidden = false;
    std::vector<std::string> allowedFileTypes; // extensions without the dot; empty allows any
    std::optional<Path> directory;             // the folder it starts in
};

struct OpenPanelSpec {
    bool canChooseFiles = true, canChooseDirectories = false, allowsMultipleSelection = false;
    bool treatsFilePackagesAsDirectories = false;
    std::vector<std::string> allowedFileTypes;
    std::optional<Path> directory;
    // Further folders offered beside the one it starts in.
    std::vector<Path> shortcutFolders;
};

struct PopoverSpec {
    Size contentSize;
    bool transient = true; // closes when the user acts outside it
    bool animates = true;
    std::shared_ptr<ViewHost> content;
};

// A shown popover. It stays shown until the user dismisses it (a transient one) or `close` is called.
class Popover {
public:
    virtual ~Popover() = default;
    virtual void close() = 0;
    virtual bool isShown() const = 0;
    // Runs once, on the main queue, when the popover closes for any reason.
    virtual Subscription onDidClose(std::function<void()> fn) = 0;
};

// Save and open panels, as sheets on one of the program's windows, and popovers. Main queue only; answers
// arrive there, each in a task of its own.
class Panels {
public:
    virtual ~Panels() = default;
    // `done` gets the chosen file, or none when the user cancelled.
    virtual void beginSaveSheet(Window& window, SavePanelSpec spec, std::function<void(std::optional<Path>)> done) = 0;
    // `done` gets the chosen items, none when the user cancelled.
    virtual void beginOpenSheet(Window& window, OpenPanelSpec spec, std::function<void(std::vector<Path>)> done) = 0;
    // Shows `spec.content` in a popover pointing at `relativeTo`, a rectangle in the view's own top-left
    // coordinates, from its `edge`. None when the view is not shown.
    virtual std::shared_ptr<Popover> showPopover(PopoverSpec spec, Rect relativeTo, ViewRef view, RectEdge edge) = 0;
};

} // namespace quillory::platform
