#include "platform/sim/PngCodec.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace quillory::sim {
namespace {

constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// A picture larger than this is refused rather than inflated.
constexpr std::uint64_t maxPixels = std::uint64_t{1} << 26;

void putU32(platform::Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t getU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

void putChunk(platform::Bytes& out, std::string_view type, std::span<const std::uint8_t> data) {
    putU32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    putU32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

std::uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

} // namespace

std::optional<platform::Bytes> encodePng(const Image& image) {
    if (image.empty() || image.width() > 0x7fffffff || image.height() > 0x7fffffff) return std::nullopt;
    const std::size_t stride = image.width() * 4;
    platform::Bytes raw;
    raw.reserve((stride + 1) * image.height());
    for (std::size_t y = 0; y < image.height(); ++y) {
        raw.push_back(0);  // no filter
        raw.insert(raw.end(), image.rgba().begin() + std::ptrdiff_t(y * stride), image.rgba().begin() + std::ptrdiff_t((y + 1) * stride));
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    platform::Bytes packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_SPEED) != Z_OK)
        return std::nullopt;
    packed.resize(packedSize);

    platform::Bytes header;
    putU32(header, static_cast<std::uint32_t>(image.width()));
    putU32(header, static_cast<std::uint32_t>(image.height()));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, not interlaced
    platform::Bytes out(signature.begin(), signature.end());
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    return out;
}

std::optional<Image> decodePng(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < signature.size() || !std::equal(signature.begin(), signature.end(), bytes.begin())) return std::nullopt;
    std::size_t at = signature.size();
    std::uint32_t width = 0, height = 0;
    int channels = 0;
    bool sawHeader = false, sawEnd = false;
    platform::Bytes packed;
    while (!sawEnd) {
        if (bytes.size() - at < 12) return std::nullopt;
        const std::uint32_t length = getU32(&bytes[at]);
        if (length > bytes.size() - at - 12) return std::nullopt;
        const std::uint8_t* type = &bytes[at + 4];
        const std::uint8_t* data = type + 4;
        if (getU32(data + length) != crc32(0, type, length + 4)) return std::nullopt;
        const std::string_view name(reinterpret_cast<const char*>(type), 4);
        if (name == "IHDR") {
            if (length != 13) return std::nullopt;
            width = getU32(data);
            height = getU32(data + 4);
            const std::uint8_t depth = data[8], colour = data[9];
            channels = colour == 0 ? 1 : colour == 4 ? 2 : colour == 2 ? 3 : colour == 6 ? 4 : 0;
            if (depth != 8 || channels == 0 || data[10] != 0 || data[11] != 0 || data[12] != 0) return std::nullopt;
            if (width == 0 || height == 0 || std::uint64_t(width) * height > maxPixels) return std::nullopt;
            sawHeader = true;
        } else if (name == "IDAT") {
            if (!sawHeader) return std::nullopt;
            packed.insert(packed.end(), data, data + length);
        } else if (name == "IEND") {
            sawEnd = true;
        } else if (!(type[0] & 0x20)) {
            return std::nullopt;  // a critical chunk this reader does not know
        }
        at += std::size_t(length) + 12;
    }
    if (!sawHeader) return std::nullopt;

    const std::size_t stride = std::size_t(width) * std::size_t(channels);
    platform::Bytes raw((stride + 1) * height);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK || rawSize != raw.size())
        return std::nullopt;

    std::vector<std::uint8_t> previous(stride, 0), row(stride);
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t filter = raw[y * (stride + 1)];
        const std::uint8_t* line = &raw[y * (stride + 1) + 1];
        for (std::size_t i = 0; i < stride; ++i) {
            const int a = i >= std::size_t(channels) ? row[i - std::size_t(channels)] : 0;
            const int b = previous[i], c = i >= std::size_t(channels) ? previous[i - std::size_t(channels)] : 0;
            int value = line[i];
            switch (filter) {
            case 0: break;
            case 1: value += a; break;
            case 2: value += b; break;
            case 3: value += (a + b) / 2; break;
            case 4: value += paeth(a, b, c); break;
            default: return std::nullopt;
            }
            row[i] = static_cast<std::uint8_t>(value);
        }
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t* p = &row[x * std::size_t(channels)];
            std::uint8_t* q = &rgba[(y * width + x) * 4];
            const bool grey = channels <= 2;
            q[0] = p[0];
            q[1] = grey ? p[0] : p[1];
            q[2] = grey ? p[0] : p[2];
            q[3] = channels == 2 ? p[1] : channels == 4 ? p[3] : 255;
        }
        std::swap(previous, row);
    }
    return Image(width, height, std::move(rgba));
}

} // namespace quillory::sim
