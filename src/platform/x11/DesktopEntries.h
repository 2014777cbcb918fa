#pragma once

#include "platform/Types.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::x11 {

// Who an application is: its desktop-entry id without ".desktop" as the bundle identifier, the entry's Name and
// its file; without an entry, the WM_CLASS class stands for both names.
struct AppIdentity {
    std::optional<std::string> bundleId, name;
    std::optional<platform::Path> entryFile;
};

// The installed desktop entries, through GIO. Main queue only.
class DesktopEntries {
public:
    // Matched through the entry's StartupWMClass, else the process's executable.
    AppIdentity identify(platform::Pid pid, const std::string& wmClass, const std::string& wmInstance);
    std::optional<platform::Path> fileForId(std::string_view bundleId) const;
    // The id of the entry in a desktop file, when the file is one of the installed entries or any entry file.
    static std::optional<std::string> idOfFile(const platform::Path& file);

private:
    struct Entry {
        std::string id, name, file, wmClass, executable;
    };
    void reload();
    std::vector<Entry> entries_;
    std::optional<std::chrono::steady_clock::time_point> loaded_;
};

} // namespace quillory::x11
