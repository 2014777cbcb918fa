#include "platform/gtk/GtkQuickOpenWindows.h"

namespace quillory::gtk {

std::shared_ptr<platform::QuickOpenWindow> GtkQuickOpenWindows::create(platform::QuickOpenOptions options,
                                                                       platform::QuickOpenDelegate& delegate) {
    return std::make_shared<GtkQuickOpenWindow>(queue_, std::move(options), delegate, rowOptions_);
}

} // namespace quillory::gtk
