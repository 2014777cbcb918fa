#pragma once

#include "platform/FileSystem.h"
#include "platform/Images.h"

#include <string_view>

namespace quillory::sim {

// Pictures without pixels worth looking at: each image is a block of one colour, the same for the same
// question every time, so a test can tell which picture went where. PNG bytes are real PNG.
class SimImages final : public platform::Images {
public:
    SimImages(const platform::Bundle& bundle, const platform::FileSystem& files) : bundle_(bundle), files_(files) {}

    std::optional<Image> decode(std::span<const std::uint8_t> bytes) override;
    std::optional<platform::Bytes> encodePng(const Image& image) override;
    // For each image among the bundle's resources ("<name>.png" or "<name>.svg"): 32 × 32.
    std::optional<Image> named(std::string_view name) override;
    // 128 × 128, for any path.
    Image iconForFile(const platform::Path& path) override;
    // `svgImage()` for every SVG file there is; none for a missing file.
    std::optional<Image> renderSvg(const platform::Path& path) override;

    // What the questions above answer, for a test's expectations.
    static Image namedImage(std::string_view name);
    static Image iconImage(const platform::Path& path);
    static Image svgImage();

private:
    const platform::Bundle& bundle_;
    const platform::FileSystem& files_;
};

} // namespace quillory::sim
