#pragma once

#include "core/Queue.h"
#include "platform/Alerts.h"

#include <gtk/gtk.h>

#include <memory>
#include <vector>

namespace quillory::gtk {

// Alerts as message dialogs: a sheet is modal to its own window only (a window group of its own), a modal
// alert has no parent and holds the program in a nested main loop until answered. Buttons come in the given
// order with the responses 1000 + index; the check box and the pop-up button sit under the texts; Escape
// answers with the button titled "Cancel" when there is one and does nothing otherwise. Main queue only.
class GtkAlerts final : public platform::Alerts {
public:
    explicit GtkAlerts(Queue& mainQueue);
    ~GtkAlerts() override;
    GtkAlerts(const GtkAlerts&) = delete;
    GtkAlerts& operator=(const GtkAlerts&) = delete;

    void beginSheet(platform::Window& window, platform::AlertSpec spec,
                    std::function<void(platform::AlertAnswer)> done) override;
    void endSheet(platform::Window& window) override;
    platform::AlertAnswer runModal(platform::AlertSpec spec) override;

    struct Dialog;

private:
    void finish(Dialog* dialog, platform::AlertAnswer answer);
    void forget(Dialog* dialog);

    Queue& main_;
    std::vector<std::unique_ptr<Dialog>> open_;
};

} // namespace quillory::gtk
