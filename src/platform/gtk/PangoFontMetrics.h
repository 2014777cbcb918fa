#pragma once

#include "platform/FontMetrics.h"

namespace quillory::gtk {

// Face names parsed into a family and a weight, measured through Pango (PangoFonts.h).
class PangoFontMetrics final : public platform::FontMetrics {
public:
    double textWidth(std::string_view fontName, double size, std::string_view text) override;
    bool hasFamily(std::string_view fontName) override;
};

} // namespace quillory::gtk
