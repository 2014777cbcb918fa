#pragma once

#include "core/Queue.h"
#include "platform/QuickOpenWindow.h"
#include "platform/gtk/GtkQuickOpenWindow.h"
#include "platform/gtk/ViewReconciler.h"

#include <gtk/gtk.h>

#include <memory>
#include <vector>

namespace quillory::gtk {

class GtkQuickOpenWindows final : public platform::QuickOpenWindows {
public:
    explicit GtkQuickOpenWindows(Queue& mainQueue, ViewReconciler::Options rowOptions = {})
        : queue_(mainQueue), rowOptions_(std::move(rowOptions)) {}
    std::shared_ptr<platform::QuickOpenWindow> create(platform::QuickOpenOptions options,
                                                      platform::QuickOpenDelegate& delegate) override;

private:
    Queue& queue_;
    ViewReconciler::Options rowOptions_;
};

} // namespace quillory::gtk
