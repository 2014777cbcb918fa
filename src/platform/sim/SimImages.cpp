#include "platform/sim/SimImages.h"

#include "platform/sim/PngCodec.h"

#include <string>

namespace quillory::sim {
namespace {

// A colour that follows from the text alone (FNV-1a), opaque.
Rgba colourOf(std::string_view key) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : key) hash = (hash ^ c) * 16777619u;
    return {static_cast<std::uint8_t>(hash >> 16), static_cast<std::uint8_t>(hash >> 8), static_cast<std::uint8_t>(hash), 255};
}

} // namespace

Image SimImages::namedImage(std::string_view name) { return Image::filled(32, 32, colourOf("named " + std::string(name))); }
Image SimImages::iconImage(const platform::Path& path) { return Image::filled(128, 128, colourOf("icon " + path.string())); }
Image SimImages::svgImage() { return Image::filled(24, 24, {40, 120, 200, 255}); }

std::optional<Image> SimImages::decode(std::span<const std::uint8_t> bytes) { return decodePng(bytes); }

std::optional<platform::Bytes> SimImages::encodePng(const Image& image) { return sim::encodePng(image); }

std::optional<Image> SimImages::named(std::string_view name) {
    if (!platform::namedImageFile(bundle_, name)) return std::nullopt;
    return namedImage(name);
}

Image SimImages::iconForFile(const platform::Path& path) { return iconImage(path); }

std::optional<Image> SimImages::renderSvg(const platform::Path& path) {
    if (!files_.exists(path)) return std::nullopt;
    return svgImage();
}

} // namespace quillory::sim
