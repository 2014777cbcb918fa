#pragma once

#include "core/Queue.h"
#include "platform/Panels.h"
#include "platform/gtk/NativeWindow.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace quillory::gtk {

// Save and open panels as file choosers (the toolkit's own, so they work with no portal running) shown as sheets
// over their window, and popovers pointing at a rectangle of a view. Main queue only.
class GtkPanels final : public platform::Panels {
public:
    // The window of that number; null when there is none.
    using FindWindow = std::function<NativeWindow*(std::int64_t windowNumber)>;
    // The widget that shows a popover's content.
    using MountContent = std::function<GtkWidget*(std::shared_ptr<platform::ViewHost>)>;

    GtkPanels(Queue& mainQueue, FindWindow findWindow, MountContent mountContent)
        : main_(mainQueue), findWindow_(std::move(findWindow)), mountContent_(std::move(mountContent)) {}

    void beginSaveSheet(platform::Window& window, platform::SavePanelSpec spec,
                        std::function<void(std::optional<platform::Path>)> done) override;
    void beginOpenSheet(platform::Window& window, platform::OpenPanelSpec spec,
                        std::function<void(std::vector<platform::Path>)> done) override;
    std::shared_ptr<platform::Popover> showPopover(platform::PopoverSpec spec, Rect relativeTo, platform::ViewRef view,
                                                   platform::RectEdge edge) override;

    // The chosen save path with an allowed extension: the first allowed one is added when the name has none of
    // them, as the user meant a file of that type.
    static platform::Path withAllowedExtension(platform::Path path, const std::vector<std::string>& allowedFileTypes);

private:
    Queue& main_;
    FindWindow findWindow_;
    MountContent mountContent_;
};

} // namespace quillory::gtk
