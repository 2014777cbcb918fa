#pragma once

#include "platform/Types.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillory::platform {

// Keys of the program's information property list.
namespace infoKey {
inline constexpr std::string_view bundleIdentifier = "CFBundleIdentifier";
inline constexpr std::string_view shortVersion = "CFBundleShortVersionString";
inline constexpr std::string_view buildVersion = "CFBundleVersion";
inline constexpr std::string_view minimumSupportedExtensionVersion = "MinimumSupportedExtensionVersion";
inline constexpr std::string_view copyright = "NSHumanReadableCopyright";
inline constexpr std::string_view defaultChromeExtensionID = "QuilloryDefaultChromeExtensionID";
inline constexpr std::string_view defaultFirefoxExtensionID = "QuilloryDefaultFirefoxExtensionID";
} // namespace infoKey

// Keys of Config.plist among the resources.
namespace configKey {
inline constexpr std::string_view railsAppBase = "RailsAppBase";
inline constexpr std::string_view amplitudeAPIKey = "AmplitudeAPIKey";
inline constexpr std::string_view chromeExtensionID = "ChromeExtensionID";
inline constexpr std::string_view firefoxExtensionID = "FirefoxExtensionID";
inline constexpr std::string_view encryptionKey = "EncryptionKey";
inline constexpr std::string_view supportAddress = "SupportAddress";
} // namespace configKey

inline constexpr std::string_view defaultBundleIdentifier = "com.quillory.Quillory";

// The program's identity and shipped resources. Read-only, immutable after start, thread-safe.
class Bundle {
public:
    virtual ~Bundle() = default;
    virtual std::string bundleIdentifier() const = 0;
    virtual Path bundlePath() const = 0;
    virtual Path resourcesDir() const = 0;
    // `name` may hold sub-folders ("host-dist/host/host"); `ext` is given without its dot and may be empty.
    virtual std::optional<Path> resource(std::string_view name, std::string_view ext) const = 0;
    // Only text values count.
    virtual std::optional<std::string> infoString(std::string_view key) const = 0;
    // Config.plist; none when it is missing or is not a dictionary.
    virtual std::optional<PlistValue> config() const = 0;
    // The identifier in <bundle>/Contents/Info.plist of another bundle.
    virtual std::optional<std::string> bundleIdentifierOfBundle(const Path& bundle) const = 0;
};

} // namespace quillory::platform
