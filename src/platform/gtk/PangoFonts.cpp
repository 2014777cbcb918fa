#include "platform/gtk/PangoFonts.h"

#include "core/Text.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace quillory::gtk {
namespace {

constexpr std::array<std::pair<std::string_view, PangoWeight>, 10> weightWords{{
    {"Thin", PANGO_WEIGHT_THIN},       {"UltraLight", PANGO_WEIGHT_ULTRALIGHT}, {"Light", PANGO_WEIGHT_LIGHT},
    {"Regular", PANGO_WEIGHT_NORMAL},  {"Medium", PANGO_WEIGHT_MEDIUM},         {"Semibold", PANGO_WEIGHT_SEMIBOLD},
    {"SemiBold", PANGO_WEIGHT_SEMIBOLD}, {"Bold", PANGO_WEIGHT_BOLD},           {"Heavy", PANGO_WEIGHT_HEAVY},
    {"Black", PANGO_WEIGHT_ULTRAHEAVY},
}};

std::string_view lastWord(std::string_view name) {
    auto space = name.rfind(' ');
    return space == std::string_view::npos ? std::string_view{} : name.substr(space + 1);
}

std::string foldCase(std::string_view text) {
    std::string folded(text);
    std::ranges::transform(folded, folded.begin(), [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
    return folded;
}

const std::set<std::string>& installedFamilies() {
    static std::once_flag once;
    static std::set<std::string> families;
    std::call_once(once, [] {
        PangoFontMap* map = pango_cairo_font_map_get_default();
        PangoFontFamily** list = nullptr;
        int count = 0;
        pango_font_map_list_families(map, &list, &count);
        for (int i = 0; i < count; ++i) families.insert(foldCase(pango_font_family_get_name(list[i])));
        g_free(list);
    });
    return families;
}

} // namespace

FontFace parseFaceName(std::string_view faceName) {
    FontFace face;
    std::string_view rest = faceName;
    for (bool more = true; more;) {
        more = false;
        auto word = lastWord(rest);
        if (word == "Italic" || word == "Oblique") {
            face.style = PANGO_STYLE_ITALIC;
            rest.remove_suffix(word.size() + 1);
            more = true;
            continue;
        }
        for (auto& [name, weight] : weightWords)
            if (word == name) {
                face.weight = weight;
                rest.remove_suffix(word.size() + 1);
                more = true;
                break;
            }
    }
    face.family = std::string(rest);
    return face;
}

bool hasFamily(std::string_view family) { return installedFamilies().contains(foldCase(family)); }

std::optional<std::string> installedFamily(std::string_view family) {
    if (hasFamily(family)) return std::string(family);
    // The views' faces were laid out in Helvetica's widths: a metric-compatible family keeps their texts to the
    // widths and line breaks they were given, where the UI font would run wider.
    static constexpr std::array<std::string_view, 3> helveticaLike{"Helvetica Neue", "Helvetica", "Arial"};
    static constexpr std::array<std::string_view, 4> standIns{"Nimbus Sans", "Liberation Sans", "TeX Gyre Heros", "Arimo"};
    if (std::ranges::none_of(helveticaLike, [&](std::string_view name) { return foldCase(name) == foldCase(family); }))
        return std::nullopt;
    for (auto standIn : standIns)
        if (hasFamily(standIn)) return std::string(standIn);
    return std::nullopt;
}

PangoFontDescription* fontDescription(const FontFace& face, double size) {
    PangoFontDescription* description = pango_font_description_new();
    // Without a family, Pango's context supplies the toolkit's UI font.
    if (auto family = installedFamily(face.family)) pango_font_description_set_family(description, family->c_str());
    pango_font_description_set_weight(description, face.weight);
    pango_font_description_set_style(description, face.style);
    // The views' points are the pixels they are laid out in, so a 14-point text is 14 pixels high as its frames
    // expect; a size in the toolkit's points would be a third larger at its 96 dots per inch.
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    return description;
}

double textWidth(const FontFace& face, double size, std::string_view text) {
    if (text.empty()) return 0;
    // Pango wants valid UTF-8; the text may come from anywhere.
    const std::string valid = text::repairUtf8(text);
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* description = fontDescription(face, size);
    pango_layout_set_font_description(layout, description);
    pango_layout_set_text(layout, valid.data(), static_cast<int>(valid.size()));
    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    pango_font_description_free(description);
    g_object_unref(layout);
    g_object_unref(context);
    return static_cast<double>(logical.width) / PANGO_SCALE;
}

} // namespace quillory::gtk
