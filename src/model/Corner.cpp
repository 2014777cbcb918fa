#include "model/Corner.h"

#include "model/EnumNames.h"

namespace quillory {
namespace {
constexpr std::array<std::string_view, 4> cornerNames{"topLeft", "topRight", "bottomLeft", "bottomRight"};
} // namespace

std::string_view rawValue(Corner corner) { return enumName(cornerNames, corner); }
std::optional<Corner> cornerFromRawValue(std::string_view raw) { return enumFromName<Corner>(cornerNames, raw); }

} // namespace quillory
