#pragma once

#include "model/ExtensionSupportedBrowser.h"
#include "model/LogSink.h"
#include "platform/Bundle.h"
#include "platform/FileSystem.h"
#include "platform/UserDefaults.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillory {

struct NativeMessagingHostServices {
    platform::FileSystem& files;
    const platform::Bundle& bundle;
    const platform::UserDefaults& defaults;
    LogSink& log;
};

// "<bundle identifier without its last component>.quillory_native_messaging_host".
std::string nativeMessagingHostName(const platform::Bundle& bundle);

// The folders the browser reads native-messaging manifests from: Chrome's and Chromium's for Chrome.
std::vector<platform::Path> nativeMessagingHostFolders(const platform::FileSystem& files,
                                                       ExtensionSupportedBrowser browser);

// Chrome: 32 letters a–p. Firefox: name@domain of letters, digits and ". _ + -", or a {GUID}.
bool isValidExtensionID(ExtensionSupportedBrowser browser, std::string_view id);

// Writes both browsers' manifests with the ids from user defaults, else Config.plist, else the information
// property list. A browser without an id is skipped and logged.
void installNativeMessagingHosts(const NativeMessagingHostServices& services);

// Fills the browser's template with the host program's path and the id, and writes it into each of the browser's
// manifest folders, creating one whose browser folder exists. Failures are logged, never thrown.
void writeNativeMessagingHostManifest(const NativeMessagingHostServices& services, std::string_view extensionID,
                                      ExtensionSupportedBrowser browser);

} // namespace quillory
