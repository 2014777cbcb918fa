#pragma once

#include "core/Subscription.h"
#include "platform/ViewTree.h"

#include <gtk/gtk.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillory::gtk {

class NamedColors;

// Whether a node takes all the room its parent offers, in width and in height.
struct NodeFill {
    bool width = false, height = false;
};

// Widgets of a kind whose widget is built elsewhere (the token field, the web view, the video): made once for its
// node, updated with every render that changes the node.
struct WidgetFactory {
    std::function<GtkWidget*(const platform::ViewNode&, platform::RepresentableController*)> make;
    std::function<void(GtkWidget*, const platform::ViewNode&, platform::RepresentableController*)> update;
};

// Mounts a ViewHost's renders as a GTK widget tree. Each node's widget is kept across renders by its key among its
// siblings: a render that changes nothing touches no widget, a changed attribute sets only that property, a child
// that moved among its siblings moves its widget, and a handler is connected once per node and calls the closure of
// the latest render. An animated opacity change fades on the frame clock
// (back and forth while it repeats); other changes take effect at once. Main thread only.
class ViewReconciler {
public:
    struct Options {
        NamedColors* colors = nullptr;   // resolves colours drawn as text attributes (highlights)
        std::map<platform::ViewKind, WidgetFactory> factories;
        // The file of a named image of the program's own ("AppIcon"); none leaves the name to the icon theme.
        std::function<std::optional<std::string>(std::string_view name)> imageFile;
    };
    explicit ViewReconciler(platform::ViewHost& host);
    ViewReconciler(platform::ViewHost& host, Options options);
    ~ViewReconciler();
    ViewReconciler(const ViewReconciler&) = delete;
    ViewReconciler& operator=(const ViewReconciler&) = delete;

    // The widget to put in a window; owned by the reconciler until it is added to a container.
    GtkWidget* root() const;
    // The widget of the latest render's node with that id (a stack's box, a text's label); the root for an empty id.
    GtkWidget* widgetForNode(std::string_view id) const;

    // What the renders so far did to widgets: made, destroyed, and single properties set after a widget was made.
    struct Counts {
        std::size_t made = 0, destroyed = 0, updates = 0;
    };
    const Counts& counts() const { return counts_; }

private:
    struct Entry;
    struct SignalTarget;

    void reconcile(const platform::ViewNode& previous, const platform::ViewNode& current);
    std::unique_ptr<Entry> build(const platform::ViewNode& node, platform::ViewKind parentKind);
    void makeWidget(Entry& entry, const platform::ViewNode& node, platform::ViewKind parentKind);
    void update(Entry& entry, const platform::ViewNode& node);
    void updateChildren(Entry& entry, const platform::ViewNode& node);
    // Puts the children's widgets into the entry's container in their order, moving only those out of place.
    void arrangeChildren(Entry& entry, bool fresh);
    GtkWidget* listRowFor(Entry& list, Entry& child);
    // A list whose rows come by place: the rows in view (and a few beyond) made, those that left parked, each put at
    // its place; and the row kept in view scrolled to when it became another.
    void showRowsInView(Entry& list, const platform::ViewNode& node, bool rendered);
    void placeRow(Entry& list, Entry& row);
    static void scheduleRowsInView(Entry& list);
    static void place(platform::ViewKind parentKind, platform::Alignment alignment, Entry& child);
    // Takes a row out of its list into the list's pool of rows that may come back.
    void park(Entry& list, std::unique_ptr<Entry> row);
    // Destroys the entry's widgets and drops it and everything under it.
    void dispose(std::unique_ptr<Entry> entry);
    static void forEach(Entry& entry, const std::function<void(Entry&)>& visit);
    void indexEntries();
    static bool sameShape(const Entry& entry, const platform::ViewNode& node);

    void apply(Entry& entry, const platform::Attributes* before, const platform::ViewNode& node);
    void applyCommon(Entry& entry, const platform::Attributes* before, const platform::ViewNode& node);
    void applyStyle(Entry& entry, const platform::Attributes* before, const platform::ViewNode& node);
    void applyFrame(Entry& entry, const platform::Attributes* before, const platform::ViewNode& node);
    void applyStack(Entry& entry, const platform::Attributes* before, const platform::ViewNode& node);
    void applyLabel(Entry& entry, const platform::Attributes* before, const platform::ViewNode& node);
    void applyImage(Entry& entry, const platform::Attributes* before, const platform::ViewNode& node);
    void applyButton(Entry& entry, const platform::Attributes* before, const platform::ViewNode& node);
    void applyToggle(Entry& entry, const platform::Attributes* before, const platform::ViewNode& node);
    void applyField(Entry& entry, const platform::Attributes* before, const platform::ViewNode& node);
    void applyTextAttributes(Entry& entry, const platform::ViewNode& node);
    static std::string styleSheet(platform::ViewKind kind, const platform::Attributes& attributes);
    static std::string pressedStyleSheet(platform::ViewKind kind, const platform::Attributes& attributes);
    void fadeTo(Entry& entry, double opacity, std::optional<platform::Animation> animation);
    // A fixed size now, as an animated size change passes through it.
    static void applyFixedSize(Entry& entry, int width, int height);

    void connectSignals(Entry& entry, const platform::ViewNode& node);
    static void connect(gpointer object, const char* signal, GCallback callback, SignalTarget* target);
    static void release(SignalTarget* target);
    // The node a handler's target stands for in the latest render; null once its entry is gone.
    static const platform::ViewNode* liveNode(gpointer target);
    // Whether the reconciler itself is setting widgets (their signals are not the user's), or the entry is gone.
    static bool settingWidgets(gpointer target);
    static platform::TapEvent tapEvent(GtkWidget* widget, const GdkEventButton* event, const platform::ViewNode& node);
    // Answers a press that came up to a z-stack from the layers under its tap-through layers.
    bool tapThroughLayers(Entry& stack, const GdkEventButton* event, bool secondary);
    void setClass(GtkWidget* widget, std::string& current, const std::string& wanted);
    void count(bool fresh) {
        if (!fresh) ++counts_.updates;
    }

    static GtkWidget* outerOf(const Entry& entry);

    platform::ViewHost& host_;
    Options options_;
    std::unique_ptr<Entry> root_;
    std::unordered_map<std::string, Entry*> byId_;      // every entry by its node's id in the latest render
    std::unordered_map<std::string, NodeFill> fills_;  // of the render being mounted
    GtkWidget* rootWidget_ = nullptr;  // a box holding the root node's widget, so the root can be replaced
    Subscription rendered_;
    Subscription themeChanged_;
    Counts counts_;
    bool applying_ = false;            // signals that the reconciler itself set off are not the user's
};

} // namespace quillory::gtk
