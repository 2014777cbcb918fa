#pragma once

#include "model/EnumNames.h"

#include "model/AccessibilityApp.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillory {

// The browsers that have an extension.
enum class ExtensionSupportedBrowser : std::uint8_t { chrome, firefox };

inline constexpr std::array<ExtensionSupportedBrowser, 2> allExtensionSupportedBrowsers{
    ExtensionSupportedBrowser::chrome, ExtensionSupportedBrowser::firefox};

std::string_view rawValue(ExtensionSupportedBrowser browser);
std::optional<ExtensionSupportedBrowser> extensionSupportedBrowserFromRawValue(std::string_view raw);

// ("Chrome", "com.google.Chrome") or ("Firefox", "org.mozilla.firefox").
AccessibilityApp applicationOf(ExtensionSupportedBrowser browser);

} // namespace quillory

namespace quillory::json {
template <> struct Codec<quillory::ExtensionSupportedBrowser> : quillory::RawValueCodec<quillory::ExtensionSupportedBrowser, &quillory::extensionSupportedBrowserFromRawValue> {};
} // namespace quillory::json
