#include "platform/posix/XdgLoginItems.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace quillory::posix {

namespace {

constexpr std::string_view launcherName = "QuilloryAutoLauncher";

// A desktop-file id names a file in the autostart folder: no separators, nothing that climbs out of it.
bool isDesktopFileId(std::string_view id) {
    if (id.empty() || id.front() == '.') return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    });
}

// One argument of an Exec key: quoted, with the characters special inside quotes escaped, and then every
// backslash doubled once more, since the key's value is a string with escapes of its own. A percent sign would
// have to be doubled, and the desktop's own reader then looks for the program under the doubled name and drops
// the entry, so a path with one cannot be started from an entry at all.
std::optional<std::string> execArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '%') return std::nullopt;
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

} // namespace

XdgLoginItems::XdgLoginItems(platform::FileSystem& files, platform::Path launcherExecutable)
    : files_(files), launcher_(std::move(launcherExecutable)) {}

platform::Path XdgLoginItems::autostartFolder() const {
    return files_.knownFolder(platform::KnownFolder::applicationSupport) / "autostart";
}

std::optional<platform::Path> XdgLoginItems::launcherBesideExecutable() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) return std::nullopt;
    return self.parent_path() / launcherName;
}

std::optional<std::string> XdgLoginItems::desktopEntry(std::string_view launcherBundleId, const platform::Path& executable) {
    if (!executable.is_absolute()) return std::nullopt;
    auto exec = execArgument(executable.string());
    if (!exec) return std::nullopt;
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + std::string(launcherName) + "\n"
           "Exec=" + *exec + "\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n"
           "X-Quillory-Launcher=" + std::string(launcherBundleId) + "\n";
}

bool XdgLoginItems::setEnabled(std::string_view launcherBundleId, bool enabled) {
    if (!isDesktopFileId(launcherBundleId)) return false;
    const auto entry = autostartFolder() / (std::string(launcherBundleId) + ".desktop");
    if (!enabled) {
        if (!files_.exists(entry)) return true;
        return files_.remove(entry).has_value();
    }
    auto text = desktopEntry(launcherBundleId, launcher_);
    if (!text) return false;
    if (!files_.createDirectories(autostartFolder())) return false;
    std::span bytes(reinterpret_cast<const std::uint8_t*>(text->data()), text->size());
    return files_.writeAtomically(entry, bytes).has_value();
}

} // namespace quillory::posix
