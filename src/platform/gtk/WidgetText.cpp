#include "platform/gtk/WidgetText.h"

#include "core/Text.h"

#include <glib.h>

namespace quillory::gtk {

std::string widgetText(std::string_view text) {
    if (text::isValidUtf8(text)) return std::string(text);
    g_log("Quillory", G_LOG_LEVEL_CRITICAL, "a widget was given text that is not UTF-8; it is shown repaired");
    return text::repairUtf8(text);
}

} // namespace quillory::gtk
