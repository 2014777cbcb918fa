#include "platform/gtk/GtkAlerts.h"

#include "platform/gtk/Sheets.h"
#include "platform/gtk/WidgetText.h"

#include <algorithm>
#include <utility>

namespace quillory::gtk {

namespace {

struct Widgets {
    GtkWidget* dialog = nullptr;
    GtkWidget* checkbox = nullptr;
    GtkWidget* popUp = nullptr;
};

GtkMessageType messageType(platform::AlertStyle style) {
    switch (style) {
    case platform::AlertStyle::informational: return GTK_MESSAGE_INFO;
    case platform::AlertStyle::critical: return GTK_MESSAGE_ERROR;
    case platform::AlertStyle::warning: break;
    }
    return GTK_MESSAGE_WARNING;
}

// An alert without buttons gets the one "OK" button, as the platform's alerts do.
const std::vector<std::string>& buttonsOf(const platform::AlertSpec& spec) {
    static const std::vector<std::string> ok{"OK"};
    return spec.buttons.empty() ? ok : spec.buttons;
}

Widgets makeDialog(const platform::AlertSpec& spec, GtkWindow* parent) {
    Widgets w;
    w.dialog = gtk_message_dialog_new(parent, GtkDialogFlags(0), messageType(spec.style), GTK_BUTTONS_NONE, "%s",
                                      widgetText(spec.messageText).c_str());
    if (!spec.informativeText.empty())
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(w.dialog), "%s",
                                                 widgetText(spec.informativeText).c_str());
    const auto& buttons = buttonsOf(spec);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        GtkWidget* button = gtk_dialog_add_button(GTK_DIALOG(w.dialog), widgetText(buttons[i]).c_str(),
                                                  platform::firstButtonResponse + static_cast<int>(i));
        // A title is shown as it is: an underscore in it is no mnemonic.
        gtk_button_set_use_underline(GTK_BUTTON(button), FALSE);
    }
    gtk_dialog_set_default_response(GTK_DIALOG(w.dialog), platform::firstButtonResponse);
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(w.dialog));
    if (spec.popUp) {
        w.popUp = gtk_combo_box_text_new();
        for (const auto& item : spec.popUp->items) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(w.popUp), widgetText(item).c_str());
        if (spec.popUp->selectedIndex >= 0 && spec.popUp->selectedIndex < static_cast<int>(spec.popUp->items.size()))
            gtk_combo_box_set_active(GTK_COMBO_BOX(w.popUp), spec.popUp->selectedIndex);
        gtk_widget_set_size_request(w.popUp, static_cast<int>(spec.popUp->width), -1);
        gtk_widget_set_halign(w.popUp, GTK_ALIGN_START);
        gtk_box_pack_start(GTK_BOX(area), w.popUp, FALSE, FALSE, 0);
        gtk_widget_show(w.popUp);
    }
    if (spec.checkboxTitle) {
        w.checkbox = gtk_check_button_new_with_label(widgetText(*spec.checkboxTitle).c_str());
        gtk_box_pack_start(GTK_BOX(area), w.checkbox, FALSE, FALSE, 0);
        gtk_widget_show(w.checkbox);
    }
    // An alert is closed by one of its buttons, never by the window manager; Escape's close request still
    // answers through the response it makes.
    gtk_window_set_deletable(GTK_WINDOW(w.dialog), FALSE);
    g_signal_connect(w.dialog, "delete-event", G_CALLBACK(gtk_true), nullptr);
    return w;
}

// The answer a response gives: a button's, the "Cancel" button's for Escape or a close request, or none when
// the alert has no "Cancel" button and so stays open.
std::optional<platform::AlertAnswer> answerFor(int response, const platform::AlertSpec& spec, const Widgets& w) {
    const auto& buttons = buttonsOf(spec);
    int index = response - platform::firstButtonResponse;
    if (index < 0 || index >= static_cast<int>(buttons.size())) {
        auto cancel = std::find(buttons.begin(), buttons.end(), "Cancel");
        if (cancel == buttons.end()) return std::nullopt;
        index = static_cast<int>(cancel - buttons.begin());
    }
    platform::AlertAnswer answer;
    answer.response = platform::firstButtonResponse + index;
    if (w.checkbox)
        answer.checkbox = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w.checkbox)) ? platform::CheckState::on
                                                                                      : platform::CheckState::off;
    answer.popUpIndex = w.popUp ? gtk_combo_box_get_active(GTK_COMBO_BOX(w.popUp)) : -1;
    return answer;
}

} // namespace

struct GtkAlerts::Dialog {
    GtkAlerts* owner;
    Widgets widgets;
    GtkWindow* parent;
    // The window it was begun on: windows without a toolkit window of their own share a null parent.
    const platform::Window* window;
    platform::AlertSpec spec;
    std::function<void(platform::AlertAnswer)> done;
    gulong responseHandler = 0, destroyHandler = 0;

    static void onResponse(GtkDialog*, int response, gpointer data) {
        auto* self = static_cast<Dialog*>(data);
        if (auto answer = answerFor(response, self->spec, self->widgets)) self->owner->finish(self, *answer);
    }
    // The window went, taking its sheet along: the sheet ends without an answer.
    static void onDestroy(GtkWidget*, gpointer data) {
        auto* self = static_cast<Dialog*>(data);
        self->widgets.dialog = nullptr;
        self->owner->forget(self);
    }
    void close() {
        if (!widgets.dialog) return;
        GtkWidget* widget = std::exchange(widgets.dialog, nullptr);
        g_signal_handler_disconnect(widget, responseHandler);
        g_signal_handler_disconnect(widget, destroyHandler);
        gtk_widget_destroy(widget);
    }
};

GtkAlerts::GtkAlerts(Queue& mainQueue) : main_(mainQueue) {}

GtkAlerts::~GtkAlerts() {
    for (auto& dialog : open_) dialog->close();
}

void GtkAlerts::beginSheet(platform::Window& window, platform::AlertSpec spec,
                           std::function<void(platform::AlertAnswer)> done) {
    GtkWindow* parent = gtkWindowOf(window);
    auto dialog = std::make_unique<Dialog>(Dialog{this, makeDialog(spec, parent), parent, &window, std::move(spec), std::move(done)});
    GtkWidget* widget = dialog->widgets.dialog;
    if (parent) attachAsSheet(GTK_WINDOW(widget), parent);
    dialog->responseHandler = g_signal_connect(widget, "response", G_CALLBACK(Dialog::onResponse), dialog.get());
    dialog->destroyHandler = g_signal_connect(widget, "destroy", G_CALLBACK(Dialog::onDestroy), dialog.get());
    open_.push_back(std::move(dialog));
    gtk_window_present(GTK_WINDOW(widget));
}

void GtkAlerts::finish(Dialog* dialog, platform::AlertAnswer answer) {
    auto done = std::move(dialog->done);
    forget(dialog);
    // In a task of its own: the answer may well open the next sheet on the same window.
    main_.post([done = std::move(done), answer] {
        if (done) done(answer);
    });
}

void GtkAlerts::forget(Dialog* dialog) {
    auto it = std::find_if(open_.begin(), open_.end(), [&](const auto& d) { return d.get() == dialog; });
    if (it == open_.end()) return;
    auto owned = std::move(*it);
    open_.erase(it);
    owned->close();
}

void GtkAlerts::endSheet(platform::Window& window) {
    // The window's sheet in front: the one begun last on it.
    auto it = std::find_if(open_.rbegin(), open_.rend(), [&](const auto& d) { return d->window == &window; });
    if (it != open_.rend()) forget(it->get());
}

platform::AlertAnswer GtkAlerts::runModal(platform::AlertSpec spec) {
    Widgets widgets = makeDialog(spec, nullptr);
    gtk_window_set_position(GTK_WINDOW(widgets.dialog), GTK_WIN_POS_CENTER);
    std::optional<platform::AlertAnswer> answer;
    while (!answer) answer = answerFor(gtk_dialog_run(GTK_DIALOG(widgets.dialog)), spec, widgets);
    gtk_widget_destroy(widgets.dialog);
    return *answer;
}

} // namespace quillory::gtk
