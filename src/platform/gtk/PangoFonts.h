#pragma once

#include <pango/pango.h>

#include <optional>
#include <string>
#include <string_view>

namespace quillory::gtk {

// A face name as the program's views give it ("Helvetica Neue Medium", "SF Pro Text Bold"): a family plus a
// weight (and italics) named by its trailing words.
struct FontFace {
    std::string family;
    PangoWeight weight = PANGO_WEIGHT_NORMAL;
    PangoStyle style = PANGO_STYLE_NORMAL;
    friend bool operator==(const FontFace&, const FontFace&) = default;
};

FontFace parseFaceName(std::string_view faceName);

// Whether fontconfig really has the family; its silent substitution of another family does not count.
// Thread-safe; the family list is read once.
bool hasFamily(std::string_view family);

// The installed family that draws `family`: itself, else a metric-compatible stand-in for Helvetica's family
// (Nimbus Sans, Liberation Sans, …); none when neither is installed.
std::optional<std::string> installedFamily(std::string_view family);

// A description of the face at `size` points, a point being a pixel as everywhere in the views; the system's UI
// font stands in for a missing family. The caller frees it with pango_font_description_free.
PangoFontDescription* fontDescription(const FontFace& face, double size);

// How wide `text` is in the face at `size` points, in the pixels the toolkit lays text out in (at its default
// 96 dots per inch, as a label with that font description draws it); the widest line when it has several.
// Any thread: each thread measures with its own font map.
double textWidth(const FontFace& face, double size, std::string_view text);

} // namespace quillory::gtk
