#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::launcher {

// What the launcher needs of the session: the bus, its own place on disk, starting a program, and its own end.
// The real one is GioLauncherSystem; tests give a fake.
class LauncherSystem {
public:
    virtual ~LauncherSystem() = default;
    // Whether some process of the session owns that bus name.
    virtual bool isNameOwned(const std::string& name) = 0;
    // Takes the bus name without queueing for it; false when another process owns it or the bus refused.
    virtual bool ownName(const std::string& name) = 0;
    // Calls `fn` with the object of every notification of that name posted in the session, on the main loop.
    virtual void observeNotification(const std::string& name, std::function<void(std::string_view object)> fn) = 0;
    // The launcher's own executable; none when it cannot be read.
    virtual std::optional<std::filesystem::path> ownExecutable() = 0;
    // Starts a program from an argument vector (its first word is its path), without waiting for it.
    virtual bool startProcess(const std::vector<std::string>& argv) = 0;
    // Ends the main loop; the process then exits.
    virtual void terminate() = 0;
};

} // namespace quillory::launcher
