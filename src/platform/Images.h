#pragma once

#include "core/Image.h"
#include "platform/Bundle.h"
#include "platform/Types.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quillory::platform {

using quillory::Image;
using quillory::Rgba;

// Decoding, encoding and finding pictures. Thread-safe: the icon cache calls it from background queues.
class Images {
public:
    virtual ~Images() = default;
    // Any image format the platform reads (PNG, JPEG, ICO, GIF, SVG…); none when the bytes hold no image.
    virtual std::optional<Image> decode(std::span<const std::uint8_t> bytes) = 0;
    virtual std::optional<Bytes> encodePng(const Image& image) = 0;
    // One of the program's own images, by its asset name ("Checkmark").
    virtual std::optional<Image> named(std::string_view name) = 0;
    // The icon of a file as a file manager shows it; for an application (its desktop entry) the application's
    // icon. Never fails: a file without an icon of its own gets a generic one.
    virtual Image iconForFile(const Path& path) = 0;
    // An SVG file rendered upright at its own size (its width and height rounded up to whole pixels).
    virtual std::optional<Image> renderSvg(const Path& path) = 0;
};

// Where a named image lives among the bundle's resources: "<name>.png", else "<name>.svg".
inline std::optional<Path> namedImageFile(const Bundle& bundle, std::string_view name) {
    for (std::string_view ext : {"png", "svg"})
        if (auto file = bundle.resource(name, ext)) return file;
    return std::nullopt;
}

} // namespace quillory::platform
