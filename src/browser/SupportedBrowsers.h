#pragma once

#include "model/ExtensionSupportedBrowser.h"
#include "model/LogSink.h"
#include "platform/Bundle.h"
#include "platform/FileSystem.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory {

// "com.google.Chrome", "org.mozilla.firefox".
std::string bundleIdentifier(ExtensionSupportedBrowser browser);
// "Chrome", "Firefox".
std::string displayName(ExtensionSupportedBrowser browser);
// "chrome-extension-port", "firefox-extension-port".
std::string_view portFileName(ExtensionSupportedBrowser browser);

// (display name, bundle identifier) of every browser, in case order.
std::vector<std::pair<std::string, std::string>> namesAndBundleIdentifiers();

// The browser of the set that the application is; none for an application without a bundle identifier.
std::optional<ExtensionSupportedBrowser> matching(const std::set<ExtensionSupportedBrowser>& browsers,
                                                  const platform::RunningApp& app);

// The browser meant when the frontmost application is none of the available ones: the last one activated, else an
// available one that runs, else Chrome.
ExtensionSupportedBrowser fallback(std::optional<ExtensionSupportedBrowser> lastActive,
                                   const std::set<ExtensionSupportedBrowser>& available,
                                   platform::Workspace& workspace);

// The browser the user works in now.
ExtensionSupportedBrowser current(std::optional<ExtensionSupportedBrowser> lastActive,
                                  const std::set<ExtensionSupportedBrowser>& available,
                                  platform::Workspace& workspace);

// A port file's text, trimmed, as a decimal port in 1–65535; none for anything else.
std::optional<std::uint16_t> parsePortText(std::string_view text);

// Reads the port on which a browser's extension listens, from the file its native host writes into the
// application-support folder. A missing file is silent; a file that holds no port is logged once per content.
class ExtensionPortReader {
public:
    ExtensionPortReader(const platform::FileSystem& files, const platform::Bundle& bundle, LogSink& log);

    platform::Path portFilePath(ExtensionSupportedBrowser browser) const;
    // Thread-safe.
    std::optional<std::uint16_t> extensionPort(ExtensionSupportedBrowser browser);

private:
    const platform::FileSystem& files_;
    const platform::Bundle& bundle_;
    LogSink& log_;
    std::mutex mutex_;
    std::set<std::pair<ExtensionSupportedBrowser, std::string>> reported_;
};

} // namespace quillory
