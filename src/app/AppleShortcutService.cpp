#include "app/AppleShortcutService.h"

#include "core/Text.h"
#include "model/NewActionType.h"

#include <algorithm>
#include <set>

namespace quillory {

std::expected<std::string, platform::SpawnError> AppleShortcutService::run(platform::ProcessRunner& runner,
                                                                           std::vector<std::string> command,
                                                                           std::optional<platform::Duration> timeLimit) {
    auto result = runner.run(std::move(command), timeLimit);
    if (!result) return std::unexpected(result.error());
    return text::repairUtf8(
        std::string_view(reinterpret_cast<const char*>(result->output.data()), result->output.size()));
}

std::expected<std::vector<std::string>, platform::SpawnError>
AppleShortcutService::outputLines(platform::ProcessRunner& runner, std::vector<std::string> command,
                                  std::optional<platform::Duration> timeLimit) {
    return platform::outputLines(runner, std::move(command), timeLimit);
}

std::vector<std::string> AppleShortcutService::notInFolders(const std::vector<std::string>& all,
                                                            const std::vector<std::string>& inFolders) {
    const std::set<std::string> filed(inFolders.begin(), inFolders.end());
    std::vector<std::string> names;
    std::ranges::copy_if(all, std::back_inserter(names), [&](const std::string& name) { return !filed.contains(name); });
    return names;
}

std::optional<std::vector<ShortcutElement>> AppleShortcutService::listShortcuts(platform::ProcessRunner& runner) {
    const auto folders = outputLines(runner, {"shortcuts", "list", "--folders"}, listingTimeLimit);
    if (!folders) return std::nullopt;
    std::vector<ShortcutElement> elements;
    std::vector<std::string> inFolders;
    for (const auto& folder : *folders) {
        auto shortcuts = outputLines(runner, {"shortcuts", "list", "--folder-name", folder}, listingTimeLimit);
        if (!shortcuts) return std::nullopt;
        inFolders.insert(inFolders.end(), shortcuts->begin(), shortcuts->end());
        elements.push_back({ShortcutElement::Folder{folder, std::move(*shortcuts)}});
    }
    const auto all = outputLines(runner, {"shortcuts", "list"}, listingTimeLimit);
    if (!all) return std::nullopt;
    for (auto& name : notInFolders(*all, inFolders)) elements.push_back({ShortcutElement::Shortcut{std::move(name)}});
    return elements;
}

bool AppleShortcutService::isToolInstalled(platform::ProcessRunner& runner) { return isShortcutsToolInstalled(runner); }

} // namespace quillory
