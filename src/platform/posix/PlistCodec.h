#pragma once

#include "platform/Types.h"

#include <cstdint>
#include <optional>
#include <span>

namespace quillory::posix {

// A property list in XML or binary form; none when the bytes are neither, or nest deeper than 1,000 levels.
std::optional<platform::PlistValue> parsePlist(std::span<const std::uint8_t> bytes);
// The XML form. Dates keep whole seconds, as the XML form does; texts are made valid UTF-8.
platform::Bytes xmlPlist(const platform::PlistValue& value);

} // namespace quillory::posix
