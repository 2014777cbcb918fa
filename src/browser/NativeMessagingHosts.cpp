#include "browser/NativeMessagingHosts.h"

#include "browser/SupportedBrowsers.h"
#include "core/Json.h"

#include <boost/url/url.hpp>

#include <algorithm>
#include <optional>
#include <span>

namespace quillory {

namespace {

constexpr std::string_view pathPlaceholder = "<PATH>";
constexpr std::string_view extensionIDPlaceholder = "<EXTENSION_ID>";

std::string_view templateName(ExtensionSupportedBrowser browser) {
    return browser == ExtensionSupportedBrowser::chrome ? "chrome-native-messaging-host-config"
                                                        : "firefox-native-messaging-host-config";
}

// The text as it sits between the quotes of a JSON string.
std::string jsonStringContent(std::string_view text) {
    auto quoted = json::serialize(json::Value(text));
    return quoted.substr(1, quoted.size() - 2);
}

void replaceAll(std::string& text, std::string_view placeholder, std::string_view value) {
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isEmailLikeID(std::string_view id) {
    const auto at = id.find('@');
    if (at == std::string_view::npos || id.find('@', at + 1) != std::string_view::npos) return false;
    const auto part = [](std::string_view p) {
        return !p.empty() && std::ranges::all_of(p, [](char c) {
            return isAsciiAlnum(c) || c == '.' || c == '_' || c == '+' || c == '-';
        });
    };
    return part(id.substr(0, at)) && part(id.substr(at + 1));
}

bool isBracedGUID(std::string_view id) {
    constexpr std::string_view shape = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    if (id.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'x' ? !isHexDigit(id[i]) : id[i] != shape[i]) return false;
    return true;
}

std::optional<std::string> textOf(const platform::PlistValue* value) {
    if (const auto* text = value ? value->get<std::string>() : nullptr) return *text;
    return std::nullopt;
}

std::optional<std::string> resolveExtensionID(const NativeMessagingHostServices& services,
                                              ExtensionSupportedBrowser browser) {
    const bool chrome = browser == ExtensionSupportedBrowser::chrome;
    const auto fromDefaults = services.defaults.object(chrome ? "chromeExtensionID" : "firefoxExtensionID");
    if (auto id = textOf(fromDefaults ? &*fromDefaults : nullptr)) return id;
    const auto config = services.bundle.config();
    if (auto id = textOf(config ? config->find(chrome ? platform::configKey::chromeExtensionID
                                                      : platform::configKey::firefoxExtensionID)
                                : nullptr))
        return id;
    return services.bundle.infoString(chrome ? platform::infoKey::defaultChromeExtensionID
                                             : platform::infoKey::defaultFirefoxExtensionID);
}

std::string fileAddress(const platform::Path& path) {
    boost::urls::url address("file://");
    address.set_path(std::filesystem::absolute(path).string());
    return std::string(address.buffer());
}

} // namespace

std::string nativeMessagingHostName(const platform::Bundle& bundle) {
    const auto identifier = bundle.bundleIdentifier();
    const auto lastDot = identifier.rfind('.');
    const auto prefix = lastDot == std::string::npos ? std::string() : identifier.substr(0, lastDot + 1);
    return prefix + "quillory_native_messaging_host";
}

std::vector<platform::Path> nativeMessagingHostFolders(const platform::FileSystem& files,
                                                       ExtensionSupportedBrowser browser) {
    const auto home = files.knownFolder(platform::KnownFolder::home);
    if (browser == ExtensionSupportedBrowser::chrome)
        return {home / ".config" / "google-chrome" / "NativeMessagingHosts",
                home / ".config" / "chromium" / "NativeMessagingHosts"};
    return {home / ".mozilla" / "native-messaging-hosts"};
}

bool isValidExtensionID(ExtensionSupportedBrowser browser, std::string_view id) {
    if (browser == ExtensionSupportedBrowser::chrome)
        return id.size() == 32 && std::ranges::all_of(id, [](char c) { return c >= 'a' && c <= 'p'; });
    return isEmailLikeID(id) || isBracedGUID(id);
}

void installNativeMessagingHosts(const NativeMessagingHostServices& services) {
    for (auto browser : allExtensionSupportedBrowsers) {
        if (auto id = resolveExtensionID(services, browser))
            writeNativeMessagingHostManifest(services, *id, browser);
        else
            services.log.log("No " + displayName(browser) + " extension id; its native messaging host is not installed",
                             false);
    }
}

void writeNativeMessagingHostManifest(const NativeMessagingHostServices& services, std::string_view extensionID,
                                      ExtensionSupportedBrowser browser) {
    // The id may come from user defaults, and it lands inside the manifest's JSON.
    if (!isValidExtensionID(browser, extensionID)) {
        services.log.log("Invalid " + displayName(browser) + " extension id", false);
        return;
    }
    const auto templatePath = services.bundle.resource(templateName(browser), "json");
    const auto bytes = templatePath ? services.files.read(*templatePath)
                                    : std::expected<platform::Bytes, platform::IoError>(
                                          std::unexpected(platform::IoError::notFound));
    if (!bytes) {
        services.log.log("Couldn't read the " + displayName(browser) + " native messaging host template: " +
                             std::string(platform::name(bytes.error())),
                         false);
        return;
    }
    std::string manifest(bytes->begin(), bytes->end());
    const auto hostPath = services.bundle.resourcesDir().string() + "/host-dist/host/host";
    replaceAll(manifest, pathPlaceholder, jsonStringContent(hostPath));
    replaceAll(manifest, extensionIDPlaceholder, jsonStringContent(extensionID));
    const auto content = std::span(reinterpret_cast<const std::uint8_t*>(manifest.data()), manifest.size());

    for (const auto& folder : nativeMessagingHostFolders(services.files, browser)) {
        if (!services.files.isDirectory(folder) && services.files.isDirectory(folder.parent_path()))
            (void)services.files.createDirectories(folder);
        const auto target = folder / (nativeMessagingHostName(services.bundle) + ".json");
        if (auto written = services.files.writeAtomically(target, content); !written) {
            services.log.log("Couldn't write native messaging host config file to " + fileAddress(target), true);
            services.log.log(std::string(platform::name(written.error())), true);
        }
    }
}

} // namespace quillory
