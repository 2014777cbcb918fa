#include "platform/gtk/GtkPanels.h"

#include "platform/gtk/Sheets.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace quillory::gtk {

namespace {

void addTypeFilter(GtkFileChooser* chooser, const std::vector<std::string>& types) {
    if (types.empty()) return;
    GtkFileFilter* filter = gtk_file_filter_new();
    std::string name;
    for (const auto& type : types) {
        gtk_file_filter_add_pattern(filter, ("*." + type).c_str());
        name += (name.empty() ? "" : ", ") + ("." + type);
    }
    gtk_file_filter_set_name(filter, name.c_str());
    gtk_file_chooser_add_filter(chooser, filter);
}

GtkWidget* makeChooser(platform::Window& window, GtkFileChooserAction action, const char* accept, const char* title) {
    GtkWindow* parent = gtkWindowOf(window);
    GtkWidget* chooser = gtk_file_chooser_dialog_new(title, parent, action, "_Cancel", GTK_RESPONSE_CANCEL, accept,
                                                     GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
    gtk_window_set_default_size(GTK_WINDOW(chooser), 760, 520);
    // The chooser sizes itself from a remembered or font-derived size when it maps, which on a fresh desktop is
    // nearly the whole screen; a sheet keeps the size it was given.
    g_signal_connect_after(chooser, "map", G_CALLBACK((+[](GtkWidget* widget, gpointer) {
        int width = 0, height = 0;
        gtk_window_get_default_size(GTK_WINDOW(widget), &width, &height);
        gtk_window_resize(GTK_WINDOW(widget), width, height);
    })), nullptr);
    if (parent) attachAsSheet(GTK_WINDOW(chooser), parent);
    return chooser;
}

// Runs `answer` with the chooser's response until it gives what to deliver (an empty one keeps the chooser open for
// another try), then destroys the chooser; the answer reaches the caller in a main-queue task of its own. A chooser
// that goes with its window never answers.
using Answer = std::function<std::function<void()>(GtkFileChooser*, bool accepted)>;
void onceAnswered(GtkWidget* chooser, Queue& main, Answer answer) {
    struct Pending {
        Queue* main;
        Answer answer;
    };
    auto* pending = new Pending{&main, std::move(answer)};
    g_signal_connect_data(
        chooser, "response",
        G_CALLBACK(+[](GtkDialog* dialog, int response, gpointer data) {
            auto* p = static_cast<Pending*>(data);
            if (!p->answer) return;
            auto deliver = p->answer(GTK_FILE_CHOOSER(dialog), response == GTK_RESPONSE_ACCEPT);
            if (!deliver) return;
            p->answer = nullptr;
            p->main->post(std::move(deliver));
            gtk_widget_destroy(GTK_WIDGET(dialog));
        }),
        pending, [](gpointer data, GClosure*) { delete static_cast<Pending*>(data); }, GConnectFlags(0));
}

std::optional<platform::Path> takeFilename(gchar* name) {
    if (!name) return std::nullopt;
    platform::Path path(name);
    g_free(name);
    return path;
}

GtkPositionType positionFor(platform::RectEdge edge) {
    // In a view's top-left coordinates the minimum-Y edge is the top one.
    switch (edge) {
    case platform::RectEdge::minX: return GTK_POS_LEFT;
    case platform::RectEdge::maxX: return GTK_POS_RIGHT;
    case platform::RectEdge::minY: return GTK_POS_TOP;
    case platform::RectEdge::maxY: break;
    }
    return GTK_POS_BOTTOM;
}

class GtkPopoverHandle final : public platform::Popover {
public:
    // Lives as long as the handle or the shown popover, whichever goes last.
    struct State {
        Queue* main;
        GtkWidget* popover = nullptr;
        std::vector<std::function<void()>> closed;
        // `destroyWidget` false: the widget is already going (with the view it pointed at).
        void didClose(bool destroyWidget) {
            if (!popover) return;
            GtkWidget* widget = std::exchange(popover, nullptr);
            auto observers = std::exchange(closed, {});
            main->post([observers] {
                for (auto& fn : observers)
                    if (fn) fn();
            });
            // Not inside the toolkit's own "closed" emission.
            if (destroyWidget)
                g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, [](gpointer w) { gtk_widget_destroy(GTK_WIDGET(w)); return G_SOURCE_REMOVE; },
                            g_object_ref(widget), g_object_unref);
        }
    };

    explicit GtkPopoverHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void close() override {
        if (state_->popover) gtk_popover_popdown(GTK_POPOVER(state_->popover));
    }
    bool isShown() const override { return state_->popover != nullptr; }
    Subscription onDidClose(std::function<void()> fn) override {
        if (!state_->popover) return {};
        state_->closed.push_back(std::move(fn));
        return Subscription([weak = std::weak_ptr(state_), index = state_->closed.size() - 1] {
            if (auto state = weak.lock(); state && index < state->closed.size()) state->closed[index] = nullptr;
        });
    }

private:
    std::shared_ptr<State> state_;
};

} // namespace

platform::Path GtkPanels::withAllowedExtension(platform::Path path, const std::vector<std::string>& allowedFileTypes) {
    if (allowedFileTypes.empty()) return path;
    const std::string extension = path.extension().string();
    if (!extension.empty() && std::find(allowedFileTypes.begin(), allowedFileTypes.end(), extension.substr(1)) != allowedFileTypes.end())
        return path;
    path += "." + allowedFileTypes.front();
    return path;
}

void GtkPanels::beginSaveSheet(platform::Window& window, platform::SavePanelSpec spec,
                               std::function<void(std::optional<platform::Path>)> done) {
    GtkWidget* chooser = makeChooser(window, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "Save");
    auto* files = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
    if (spec.directory) gtk_file_chooser_set_current_folder(files, spec.directory->c_str());
    gtk_file_chooser_set_current_name(files, spec.nameFieldStringValue.c_str());
    addTypeFilter(files, spec.allowedFileTypes);
    onceAnswered(chooser, main_, [done = std::move(done), types = spec.allowedFileTypes](GtkFileChooser* c, bool accepted) {
        std::optional<platform::Path> path;
        if (accepted) path = takeFilename(gtk_file_chooser_get_filename(c));
        if (path) {
            auto typed = withAllowedExtension(*path, types);
            // The chooser asked about replacing the name as typed, not this one: it shows the full name and
            // asks again when the user saves once more.
            std::error_code ec;
            if (typed != *path && std::filesystem::exists(typed, ec)) {
                gtk_file_chooser_set_current_name(c, typed.filename().c_str());
                return std::function<void()>();
            }
            path = std::move(typed);
        }
        return std::function<void()>([done, path] {
            if (done) done(path);
        });
    });
    gtk_window_present(GTK_WINDOW(chooser));
}

void GtkPanels::beginOpenSheet(platform::Window& window, platform::OpenPanelSpec spec,
                               std::function<void(std::vector<platform::Path>)> done) {
    // Folders alone have a chooser of their own; files, or files and folders, the opening one.
    const bool foldersOnly = spec.canChooseDirectories && !spec.canChooseFiles;
    GtkWidget* chooser = makeChooser(window, foldersOnly ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", foldersOnly ? "Choose Folder" : "Open");
    auto* files = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_select_multiple(files, spec.allowsMultipleSelection);
    if (spec.directory) gtk_file_chooser_set_current_folder(files, spec.directory->c_str());
    for (const auto& folder : spec.shortcutFolders) gtk_file_chooser_add_shortcut_folder(files, folder.c_str(), nullptr);
    if (!foldersOnly) addTypeFilter(files, spec.allowedFileTypes);
    onceAnswered(chooser, main_, [done = std::move(done)](GtkFileChooser* c, bool accepted) {
        std::vector<platform::Path> paths;
        if (accepted) {
            GSList* names = gtk_file_chooser_get_filenames(c);
            for (GSList* n = names; n; n = n->next)
                if (auto path = takeFilename(static_cast<gchar*>(n->data))) paths.push_back(*path);
            g_slist_free(names);
        }
        return std::function<void()>([done, paths] {
            if (done) done(paths);
        });
    });
    gtk_window_present(GTK_WINDOW(chooser));
}

std::shared_ptr<platform::Popover> GtkPanels::showPopover(platform::PopoverSpec spec, Rect relativeTo,
                                                          platform::ViewRef view, platform::RectEdge edge) {
    NativeWindow* window = findWindow_ ? findWindow_(view.windowNumber) : nullptr;
    GtkWidget* anchor = window ? window->widgetForNode(view.nodeId.value_or("")) : nullptr;
    if (!anchor) return nullptr;
    auto state = std::make_shared<GtkPopoverHandle::State>();
    state->main = &main_;
    state->popover = gtk_popover_new(anchor);
    auto* popover = GTK_POPOVER(state->popover);
    const GdkRectangle rect{static_cast<int>(std::lround(relativeTo.minX())), static_cast<int>(std::lround(relativeTo.minY())),
                            std::max(1, static_cast<int>(std::lround(relativeTo.size.width))),
                            std::max(1, static_cast<int>(std::lround(relativeTo.size.height)))};
    gtk_popover_set_pointing_to(popover, &rect);
    gtk_popover_set_position(popover, positionFor(edge));
    // A modal popover is the toolkit's transient one: a click outside it closes it.
    gtk_popover_set_modal(popover, spec.transient);
    // Whether it animates is the desktop's animation setting's say in this toolkit, not the popover's.
    if (GtkWidget* content = mountContent_ ? mountContent_(spec.content) : nullptr) {
        gtk_widget_set_size_request(content, static_cast<int>(spec.contentSize.width), static_cast<int>(spec.contentSize.height));
        gtk_container_add(GTK_CONTAINER(popover), content);
        gtk_widget_show_all(content);
    }
    auto* keep = new std::shared_ptr<GtkPopoverHandle::State>(state);
    using Kept = std::shared_ptr<GtkPopoverHandle::State>;
    auto onClosed = +[](GtkWidget*, gpointer data) { (*static_cast<Kept*>(data))->didClose(true); };
    auto onDestroy = +[](GtkWidget*, gpointer data) { (*static_cast<Kept*>(data))->didClose(false); };
    g_signal_connect(state->popover, "closed", G_CALLBACK(onClosed), keep);
    g_signal_connect_data(state->popover, "destroy", G_CALLBACK(onDestroy), keep,
                          [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<GtkPopoverHandle::State>*>(data); },
                          GConnectFlags(0));
    gtk_popover_popup(popover);
    return std::make_shared<GtkPopoverHandle>(state);
}

} // namespace quillory::gtk
