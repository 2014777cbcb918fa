#include "platform/gtk/EntryPlaceholder.h"

#include "platform/gtk/testing/GtkDesktopTesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace quillory::gtk {
namespace {

using testing::pumpUntil;

class EntryPlaceholderDesktop : public testing::GtkDesktopTest {};

// The entry as it draws now, pixel by pixel.
std::vector<unsigned char> drawn(GtkWidget* entry) {
    const int width = gtk_widget_get_allocated_width(entry), height = gtk_widget_get_allocated_height(entry);
    auto* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    auto* cr = cairo_create(surface);
    gtk_widget_draw(entry, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const auto* data = cairo_image_surface_get_data(surface);
    std::vector<unsigned char> pixels(data, data + static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * height);
    cairo_surface_destroy(surface);
    return pixels;
}

TEST_F(EntryPlaceholderDesktop, aFocusedEmptyEntryStillShowsItsPlaceholderAndTypedTextHidesIt) {
    // A blinking caret would make two drawings of one state differ.
    g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, nullptr);
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    auto* entry = gtk_entry_new();
    keepPlaceholderWhileFocused(GTK_ENTRY(entry));
    gtk_container_add(GTK_CONTAINER(window), entry);
    gtk_window_set_default_size(window, 300, -1);
    gtk_widget_show_all(GTK_WIDGET(window));
    gtk_window_present(window);
    gtk_widget_grab_focus(entry);
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_has_focus(entry); })) << "the entry never took the focus";
    keepScreenshot("focused");

    const auto bare = drawn(entry);
    gtk_entry_set_placeholder_text(GTK_ENTRY(entry), "Search macros...");
    const auto withPlaceholder = drawn(entry);
    EXPECT_NE(withPlaceholder, bare) << "the focused, empty entry hides its placeholder";

    // Text in the field: the placeholder goes, whatever the text.
    gtk_entry_set_text(GTK_ENTRY(entry), " ");
    const auto blankText = drawn(entry);
    gtk_entry_set_placeholder_text(GTK_ENTRY(entry), nullptr);
    EXPECT_EQ(drawn(entry), blankText) << "the placeholder shows over typed text";
    gtk_widget_destroy(GTK_WIDGET(window));
}

} // namespace
} // namespace quillory::gtk
