#include "platform/FileSystem.h"

#include <chrono>
#include <ctime>

namespace quillory::platform {

KnownFolders KnownFolders::underHome(const Path& home) {
    return KnownFolders{
        .home = home,
        .documents = home / "Documents",
        .desktop = home / "Desktop",
        .userLibrary = home / ".local" / "share",
        .applicationSupport = home / ".config",
        .appState = home / ".local" / "state" / "quillory",
        .appCache = home / ".cache" / "quillory",
    };
}

const Path& KnownFolders::at(KnownFolder folder) const {
    switch (folder) {
    case KnownFolder::home: return home;
    case KnownFolder::documents: return documents;
    case KnownFolder::desktop: return desktop;
    case KnownFolder::userLibrary: return userLibrary;
    case KnownFolder::applicationSupport: return applicationSupport;
    case KnownFolder::appState: return appState;
    case KnownFolder::appCache: return appCache;
    }
    return home;
}

Path setAsideName(const FileSystem& files, const Path& file, SystemTime now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = file.filename().string() + ".unreadable-" + stamp;
    Path candidate = file.parent_path() / base;
    // An earlier set-aside copy is never replaced.
    for (int n = 2; files.exists(candidate); ++n) candidate = file.parent_path() / (base + "-" + std::to_string(n));
    return candidate;
}

std::expected<std::size_t, IoError> FileSystem::removeAbandonedTemporaryFiles(const Path&) { return 0; }

std::expected<void, IoError> FileSystem::append(const Path& path, std::span<const std::uint8_t> bytes, FileMode mode) {
    Bytes content;
    if (exists(path)) {
        auto current = read(path);
        if (!current) return std::unexpected(current.error());
        content = std::move(*current);
    }
    content.insert(content.end(), bytes.begin(), bytes.end());
    return write(path, content, mode);
}

std::string abbreviatingWithTilde(const Path& path, const Path& home) {
    auto normalHome = home.lexically_normal();
    auto normalPath = path.lexically_normal();
    // A trailing separator leaves an empty last component; drop it so "/home/al/" matches "/home/al".
    if (!normalHome.empty() && !normalHome.has_filename() && normalHome != normalHome.root_path())
        normalHome = normalHome.parent_path();
    if (normalHome.empty() || normalHome == normalHome.root_path()) return path.string();

    auto h = normalHome.begin();
    auto p = normalPath.begin();
    for (; h != normalHome.end(); ++h, ++p)
        if (p == normalPath.end() || *p != *h) return path.string();

    std::string result = "~";
    for (; p != normalPath.end(); ++p) {
        result += '/';
        result += p->string();
    }
    // Keep a trailing slash the caller wrote ("~/Library/Quillory/").
    if (result.size() > 1 && result.back() == '/') result.pop_back();
    auto text = path.string();
    if (text.size() > 1 && text.back() == '/' && result != "~") result += '/';
    return result;
}

Path expandingTilde(std::string_view text, const Path& home) {
    if (text == "~") return home;
    if (text.starts_with("~/")) {
        auto rest = text.substr(2);
        return rest.empty() ? home / "" : home / Path(rest);
    }
    return Path(text);
}

} // namespace quillory::platform
