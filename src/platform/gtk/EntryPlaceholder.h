#pragma once

#include <gtk/gtk.h>

namespace quillory::gtk {

// GTK 3 hides an entry's placeholder while the entry has the keyboard focus, so a field focused as it shows would
// never say what it is for. After this the entry draws its placeholder itself while it is focused and empty, dimmed
// as GTK dims it, where its text would begin. Main thread only.
void keepPlaceholderWhileFocused(GtkEntry* entry);

} // namespace quillory::gtk
