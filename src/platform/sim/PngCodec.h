#pragma once

#include "core/Image.h"
#include "platform/Types.h"

#include <optional>
#include <span>

namespace quillory::sim {

// A small PNG writer and reader over zlib, enough for the simulated desktop's pictures to be real files.
// The writer makes 8-bit RGBA; the reader takes 8-bit grey, grey with alpha, RGB and RGBA, not interlaced.
std::optional<platform::Bytes> encodePng(const Image& image);
std::optional<Image> decodePng(std::span<const std::uint8_t> bytes);

} // namespace quillory::sim
