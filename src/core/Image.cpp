#include "core/Image.h"

#include "core/Saturating.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace quillory {
namespace {

// Larger bitmaps are refused as an allocation the platform would not make.
constexpr std::uint64_t maxPixels = std::uint64_t{1} << 26;

struct Tap {
    std::size_t index;
    float weight;
};

// Which source samples make each destination sample along one axis, and how much each counts. Shrinking
// averages the covered span (so no source pixel is skipped); growing or keeping the size interpolates linearly
// between pixel centres, which keeps an unchanged size exact.
std::vector<std::vector<Tap>> taps(std::size_t from, std::size_t to) {
    std::vector<std::vector<Tap>> out(to);
    const double scale = double(from) / double(to);
    for (std::size_t i = 0; i < to; ++i) {
        auto& list = out[i];
        if (scale > 1) {
            const double begin = double(i) * scale, end = double(i + 1) * scale;
            for (auto s = static_cast<std::size_t>(begin); s < from && double(s) < end; ++s) {
                const double covered = std::min(end, double(s + 1)) - std::max(begin, double(s));
                if (covered > 0) list.push_back({s, static_cast<float>(covered / scale)});
            }
        } else {
            const double centre = std::clamp((double(i) + 0.5) * scale - 0.5, 0.0, double(from - 1));
            const auto left = static_cast<std::size_t>(centre);
            const double fraction = centre - double(left);
            list.push_back({left, static_cast<float>(1 - fraction)});
            if (fraction > 0 && left + 1 < from) list.push_back({left + 1, static_cast<float>(fraction)});
        }
    }
    return out;
}

std::uint8_t toByte(float value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

} // namespace

Image::Image(std::size_t width, std::size_t height) : width_(width), height_(height), rgba_(width * height * 4, 0) {}

Image::Image(std::size_t width, std::size_t height, std::vector<std::uint8_t> rgba) {
    if (rgba.size() != width * height * 4) return;
    width_ = width;
    height_ = height;
    rgba_ = std::move(rgba);
}

Image Image::filled(std::size_t width, std::size_t height, Rgba colour) {
    Image image(width, height);
    for (std::size_t i = 0; i < image.rgba_.size(); i += 4) {
        image.rgba_[i] = colour.r;
        image.rgba_[i + 1] = colour.g;
        image.rgba_[i + 2] = colour.b;
        image.rgba_[i + 3] = colour.a;
    }
    return image;
}

Rgba Image::pixel(std::size_t x, std::size_t y) const {
    const auto* p = &rgba_[(y * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::setPixel(std::size_t x, std::size_t y, Rgba colour) {
    auto* p = &rgba_[(y * width_ + x) * 4];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    p[3] = colour.a;
}

std::optional<Image> Image::resized(double width, double height) const {
    const auto w = checkedCast<std::int64_t>(width), h = checkedCast<std::int64_t>(height);
    if (!w || !h || *w <= 0 || *h <= 0) return std::nullopt;
    const auto dw = static_cast<std::uint64_t>(*w), dh = static_cast<std::uint64_t>(*h);
    if (dw > maxPixels || dh > maxPixels || dw * dh > maxPixels) return std::nullopt;
    Image out;
    try {
        out = Image(dw, dh);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (empty()) return out;

    // Premultiplied, so that transparent pixels lend no colour to their neighbours.
    std::vector<float> source(rgba_.size());
    for (std::size_t i = 0; i < rgba_.size(); i += 4) {
        const float alpha = rgba_[i + 3] / 255.0f;
        for (int c = 0; c < 3; ++c) source[i + c] = rgba_[i + c] * alpha;
        source[i + 3] = rgba_[i + 3];
    }
    const auto across = taps(width_, dw), down = taps(height_, dh);
    std::vector<float> rows(dw * height_ * 4, 0);
    for (std::size_t y = 0; y < height_; ++y)
        for (std::size_t x = 0; x < dw; ++x)
            for (const auto& tap : across[x])
                for (int c = 0; c < 4; ++c) rows[(y * dw + x) * 4 + c] += source[(y * width_ + tap.index) * 4 + c] * tap.weight;
    for (std::size_t y = 0; y < dh; ++y)
        for (std::size_t x = 0; x < dw; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (const auto& tap : down[y])
                for (int c = 0; c < 4; ++c) sum[c] += rows[(tap.index * dw + x) * 4 + c] * tap.weight;
            const std::uint8_t alpha = toByte(sum[3]);
            Rgba pixel{0, 0, 0, alpha};
            if (sum[3] > 0) {
                const float unpremultiply = 255.0f / sum[3];
                pixel.r = toByte(sum[0] * unpremultiply);
                pixel.g = toByte(sum[1] * unpremultiply);
                pixel.b = toByte(sum[2] * unpremultiply);
            }
            out.setPixel(x, y, pixel);
        }
    return out;
}

Image Image::flipped(std::optional<Axis> axis) const {
    const bool mirrorRows = !axis || *axis == Axis::vertical;
    const bool mirrorColumns = !axis || *axis == Axis::horizontal;
    Image out(width_, height_);
    for (std::size_t y = 0; y < height_; ++y)
        for (std::size_t x = 0; x < width_; ++x)
            out.setPixel(mirrorColumns ? width_ - 1 - x : x, mirrorRows ? height_ - 1 - y : y, pixel(x, y));
    return out;
}

} // namespace quillory
