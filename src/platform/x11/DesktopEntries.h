#pragma once

#include "platform/Types.h"
#include "platform/Workspace.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::x11 {

// Who an application is: its desktop-entry id without ".desktop" as the bundle identifier, the entry's Name and
// its file; without an entry, the WM_CLASS class stands for both names. The Chrome family's entries (google-chrome,
// google-chrome-stable, chromium, chromium-browser) are "com.google.Chrome" and the Firefox family's (firefox,
// firefox-esr) "org.mozilla.firefox", each with its own name.
struct AppIdentity {
    std::optional<std::string> bundleId, name;
    std::optional<platform::Path> entryFile;
};

// The installed desktop entries, through GIO. Main queue only.
class DesktopEntries {
public:
    // Matched through the entry's StartupWMClass, else the process's executable.
    AppIdentity identify(platform::Pid pid, const std::string& wmClass, const std::string& wmInstance);
    // The entry file of an application; for a browser family the first member installed, in the order above.
    std::optional<platform::Path> fileForId(std::string_view bundleId) const;
    // The bundle identifier of the entry in a desktop file, when the file is any entry file.
    static std::optional<std::string> bundleIdOfFile(const platform::Path& file);
    // The application of a desktop file: the entry's (localized) Name and its bundle identifier as above; none when
    // the file is not a ".desktop" file, cannot be read, or its entry has no Name.
    static std::optional<platform::InstalledApplication> applicationOfFile(const platform::Path& file);
    // The Icon key of a desktop entry file: an icon name of the icon theme, or an absolute path. Any thread.
    static std::optional<std::string> iconOfFile(const platform::Path& file);

private:
    struct Entry {
        std::string id, name, file, wmClass, executable;
    };
    void reload();
    std::vector<Entry> entries_;
    std::optional<std::chrono::steady_clock::time_point> loaded_;
};

} // namespace quillory::x11
