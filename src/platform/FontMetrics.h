#pragma once

#include <string_view>

namespace quillory::platform {

// Measuring text as the program's windows draw it. Thread-safe.
class FontMetrics {
public:
    virtual ~FontMetrics() = default;
    // The width in points of `text` on one line in the face `fontName` ("Helvetica Neue Medium") at `size`
    // points; a face that is not installed measures in the system font of that size.
    virtual double textWidth(std::string_view fontName, double size, std::string_view text) = 0;
    // Whether the font's family is really installed (another family standing in for it does not count).
    virtual bool hasFamily(std::string_view fontName) = 0;
};

} // namespace quillory::platform
