#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillory {

// One pixel: straight (not premultiplied) red, green, blue and alpha.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// A bitmap: RGBA, 8 bits per sample, rows from top to bottom, alpha not premultiplied. A pixel is a point; the
// image's size is its size in pixels. Plain value, safe to use from any thread.
class Image {
public:
    enum class Axis { horizontal, vertical };

    Image() = default;
    // Transparent black.
    Image(std::size_t width, std::size_t height);
    // Adopts `rgba` (width × height × 4 bytes); a buffer of another size gives an empty image.
    Image(std::size_t width, std::size_t height, std::vector<std::uint8_t> rgba);
    static Image filled(std::size_t width, std::size_t height, Rgba colour);

    std::size_t width() const { return width_; }
    std::size_t height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    const std::vector<std::uint8_t>& rgba() const { return rgba_; }
    Rgba pixel(std::size_t x, std::size_t y) const;
    void setPixel(std::size_t x, std::size_t y, Rgba colour);

    // The whole image stretched into a new bitmap of the given size, whose sides are truncated toward zero to
    // whole pixels. None when a side is not finite, not positive after truncation, or too large to allocate.
    std::optional<Image> resized(double width, double height) const;
    // Mirrored top to bottom (vertical), left to right (horizontal), or both (no axis): turned half a circle.
    Image flipped(std::optional<Axis> axis) const;

    friend bool operator==(const Image&, const Image&) = default;

private:
    std::size_t width_ = 0, height_ = 0;
    std::vector<std::uint8_t> rgba_;
};

} // namespace quillory
