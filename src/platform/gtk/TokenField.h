#pragma once

#include "platform/Menus.h"
#include "platform/gtk/ViewReconciler.h"

#include <gtk/gtk.h>

#include <vector>

namespace quillory::gtk {

// The widget of a token field node. Tokens are rounded chips; literal text between them is drawn in borderless
// entries the user types into (plain labels in a field that cannot be edited). A chip opens its menu on a right
// click or a click on its arrow, popped up through `menus`; a click selects it (Ctrl adds to the selection) for
// Ctrl+C, Delete and Backspace. A chip is dragged to any token field as plain text ("text/plain", the field's copy
// of it); a drop, and Ctrl+V, hand plain text to the field's paste handler at that place, and pasted text the
// handler does not take is typed as literal text. A chip moved inside its own editable field leaves its place.
// Main thread only.
WidgetFactory tokenFieldFactory(platform::Menus& menus);

// A token field widget's chips and its literal-text widgets (one before each chip and one after the last), in
// order, for tests that point at them.
std::vector<GtkWidget*> tokenFieldChips(GtkWidget* field);
std::vector<GtkWidget*> tokenFieldSegments(GtkWidget* field);

} // namespace quillory::gtk
