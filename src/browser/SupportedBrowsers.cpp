#include "browser/SupportedBrowsers.h"

#include "core/Text.h"

#include <charconv>

namespace quillory {

std::string bundleIdentifier(ExtensionSupportedBrowser browser) { return applicationOf(browser).bundleIdentifier; }

std::string displayName(ExtensionSupportedBrowser browser) { return applicationOf(browser).localizedName; }

std::string_view portFileName(ExtensionSupportedBrowser browser) {
    return browser == ExtensionSupportedBrowser::firefox ? "firefox-extension-port" : "chrome-extension-port";
}

std::vector<std::pair<std::string, std::string>> namesAndBundleIdentifiers() {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (auto browser : allExtensionSupportedBrowsers)
        pairs.emplace_back(displayName(browser), bundleIdentifier(browser));
    return pairs;
}

std::optional<ExtensionSupportedBrowser> matching(const std::set<ExtensionSupportedBrowser>& browsers,
                                                  const platform::RunningApp& app) {
    if (!app.bundleId) return std::nullopt;
    for (auto browser : browsers)
        if (bundleIdentifier(browser) == *app.bundleId) return browser;
    return std::nullopt;
}

ExtensionSupportedBrowser fallback(std::optional<ExtensionSupportedBrowser> lastActive,
                                   const std::set<ExtensionSupportedBrowser>& available,
                                   platform::Workspace& workspace) {
    if (lastActive) return *lastActive;
    const auto running = workspace.runningApplications();
    for (auto browser : available)
        for (const auto& app : running)
            if (app.bundleId == bundleIdentifier(browser)) return browser;
    return ExtensionSupportedBrowser::chrome;
}

ExtensionSupportedBrowser current(std::optional<ExtensionSupportedBrowser> lastActive,
                                  const std::set<ExtensionSupportedBrowser>& available,
                                  platform::Workspace& workspace) {
    if (auto front = workspace.frontmostApplication())
        if (auto browser = matching(available, *front)) return *browser;
    return fallback(lastActive, available, workspace);
}

std::optional<std::uint16_t> parsePortText(std::string_view text) {
    const std::string digits = text::trimmed(text);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || value < 1 || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

ExtensionPortReader::ExtensionPortReader(const platform::FileSystem& files, const platform::Bundle& bundle,
                                         LogSink& log)
    : files_(files), bundle_(bundle), log_(log) {}

platform::Path ExtensionPortReader::portFilePath(ExtensionSupportedBrowser browser) const {
    return files_.knownFolder(platform::KnownFolder::applicationSupport) / bundle_.bundleIdentifier() /
           std::string(portFileName(browser));
}

std::optional<std::uint16_t> ExtensionPortReader::extensionPort(ExtensionSupportedBrowser browser) {
    auto bytes = files_.read(portFilePath(browser));
    if (!bytes) return std::nullopt;
    const std::string content(bytes->begin(), bytes->end());
    if (auto port = parsePortText(content)) return port;
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        first = reported_.emplace(browser, content).second;
    }
    if (first) log_.log("Invalid port file for " + displayName(browser), false);
    return std::nullopt;
}

} // namespace quillory
