#pragma once

#include "launcher/LauncherSystem.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace quillory::launcher {

// Quillory's bundle identifier, also its bus name: the launcher finds a running Quillory under it, and only
// quit notifications with it as their object reach the launcher.
inline constexpr std::string_view mainApplicationBundleIdentifier = "com.quillory.Quillory";
// The launcher's own bundle identifier and bus name, under which Quillory finds it (and its autostart entry is named).
inline constexpr std::string_view launcherBundleIdentifier = "com.quillory.QuilloryAutoLauncher";
inline constexpr std::string_view quitNotificationName = "killQuilloryAutoLauncher";
inline constexpr std::string_view autoLaunchedArgument = "isAutoLaunched";
inline constexpr std::string_view mainApplicationExecutableName = "Quillory";

// Quillory's executable: the launcher is installed beside it. None for a path with no folder.
std::optional<std::filesystem::path> mainApplicationBeside(const std::filesystem::path& launcherExecutable);

// The launcher's whole life: start Quillory at login unless it already runs, then wait until Quillory says to quit.
class AppDelegate {
public:
    explicit AppDelegate(LauncherSystem& system) : system_(system) {}

    void applicationDidFinishLaunching() { launchMainApplication(); }
    void applicationWillTerminate() {}
    void terminate() { system_.terminate(); }

    void launchMainApplication();

private:
    LauncherSystem& system_;
};

} // namespace quillory::launcher
