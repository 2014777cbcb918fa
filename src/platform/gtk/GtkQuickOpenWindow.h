#pragma once

#include "core/Queue.h"
#include "platform/QuickOpenWindow.h"
#include "platform/gtk/ViewReconciler.h"

#include <gtk/gtk.h>

#include <memory>
#include <vector>

namespace quillory::gtk {

// The quick-open window: undecorated, above other windows, centred on the screen, a search entry over a list of
// the delegate's rows, each row drawn by the view reconciler. Typing asks for the matches of the entry's text;
// Return or a click chooses the selected row (Control held sets the window's own modifier flag); the arrow keys
// move the selection; Escape or the window losing the focus closes it. Main thread only.
class GtkQuickOpenWindow final : public platform::QuickOpenWindow {
public:
    GtkQuickOpenWindow(Queue& mainQueue, platform::QuickOpenOptions options, platform::QuickOpenDelegate& delegate,
                       ViewReconciler::Options rowOptions);
    ~GtkQuickOpenWindow() override;
    GtkQuickOpenWindow(const GtkQuickOpenWindow&) = delete;
    GtkQuickOpenWindow& operator=(const GtkQuickOpenWindow&) = delete;

    void show() override;
    void close() override;
    bool isVisible() const override { return visible_; }

    GtkWindow* gtkWindow() const { return window_; }
    std::size_t rowCount() const { return rows_.size(); }

private:
    struct Row {
        std::unique_ptr<platform::ViewHost> host;
        std::unique_ptr<ViewReconciler> reconciler;
        platform::QuickOpenItem item;
        // Read by the host's render: the row's view is asked for again when it changes.
        std::shared_ptr<bool> selected = std::make_shared<bool>(false);
    };

    void refresh();
    void choose(std::size_t index, bool modifierFlag);
    static void textChanged(GtkEditable*, gpointer self);
    static void entryActivated(GtkEntry*, gpointer self);
    static void rowSelected(GtkListBox*, GtkListBoxRow* row, gpointer self);
    static void rowActivated(GtkListBox*, GtkListBoxRow* row, gpointer self);
    static gboolean keyPressed(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean focusLost(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean deleted(GtkWidget*, GdkEvent*, gpointer self);

    Queue& queue_;
    platform::QuickOpenOptions options_;
    platform::QuickOpenDelegate& delegate_;
    ViewReconciler::Options rowOptions_;
    GtkWindow* window_ = nullptr;
    GtkWidget* entry_ = nullptr;
    GtkWidget* list_ = nullptr;
    std::vector<Row> rows_;
    bool visible_ = false;
    bool clearing_ = false;
    bool refreshing_ = false;
    bool modifierHeld_ = false;
};

} // namespace quillory::gtk
