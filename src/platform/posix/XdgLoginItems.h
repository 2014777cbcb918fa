#pragma once

#include "platform/FileSystem.h"
#include "platform/LoginItems.h"

#include <optional>
#include <string>

namespace quillory::posix {

// Login items as XDG autostart entries: "<launcher id>.desktop" in the autostart folder of the user's
// configuration folder, written atomically to register the launcher, removed to unregister it. The entry starts
// the launcher executable by its absolute path, quoted as desktop entries require, with no shell in between.
class XdgLoginItems final : public platform::LoginItems {
public:
    XdgLoginItems(platform::FileSystem& files, platform::Path launcherExecutable);

    bool setEnabled(std::string_view launcherBundleId, bool enabled) override;

    platform::Path autostartFolder() const;

    // The launcher's executable, "QuilloryAutoLauncher" beside the running program's own; none when the
    // program's path cannot be read.
    static std::optional<platform::Path> launcherBesideExecutable();
    // The entry's text; none when the path cannot be started from one (it is relative, or holds a control
    // character or a percent sign).
    static std::optional<std::string> desktopEntry(std::string_view launcherBundleId, const platform::Path& executable);

private:
    platform::FileSystem& files_;
    platform::Path launcher_;
};

} // namespace quillory::posix
