#include "platform/gtk/PangoFontMetrics.h"

#include "platform/gtk/PangoFonts.h"

namespace quillory::gtk {

double PangoFontMetrics::textWidth(std::string_view fontName, double size, std::string_view text) {
    return gtk::textWidth(parseFaceName(fontName), size, text);
}

bool PangoFontMetrics::hasFamily(std::string_view fontName) { return gtk::hasFamily(parseFaceName(fontName).family); }

} // namespace quillory::gtk
