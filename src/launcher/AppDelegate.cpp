#include "launcher/AppDelegate.h"

#include <string>

namespace quillory::launcher {

std::optional<std::filesystem::path> mainApplicationBeside(const std::filesystem::path& launcherExecutable) {
    if (!launcherExecutable.is_absolute() || !launcherExecutable.has_filename()) return std::nullopt;
    return launcherExecutable.parent_path() / mainApplicationExecutableName;
}

void AppDelegate::launchMainApplication() {
    const std::string mainApplication(mainApplicationBundleIdentifier);
    if (system_.isNameOwned(mainApplication)) {
        terminate();
        return;
    }
    system_.observeNotification(std::string(quitNotificationName), [this, mainApplication](std::string_view object) {
        if (object == mainApplication) terminate();
    });
    // Another launcher of this session already waits and has started Quillory: a second one adds nothing. Taking
    // the name after subscribing also means the bus has the subscription before Quillory can post.
    if (!system_.ownName(std::string(launcherBundleIdentifier))) {
        terminate();
        return;
    }
    const auto self = system_.ownExecutable();
    const auto quillory = self ? mainApplicationBeside(*self) : std::nullopt;
    if (!quillory) {
        terminate();
        return;
    }
    // A failed start is not reported: only a running Quillory ends the wait.
    system_.startProcess({quillory->string(), std::string(autoLaunchedArgument)});
}

} // namespace quillory::launcher
