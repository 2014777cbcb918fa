#include "platform/gtk/IconLookup.h"

#include <glib.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

namespace quillory::gtk {
namespace {

constexpr std::array<std::string_view, 3> extensions{".png", ".svg", ".xpm"};

enum class DirType { fixed, scalable, threshold };

struct ThemeDir {
    std::string subdir;
    int size = 0, minSize = 0, maxSize = 0, threshold = 2, scale = 1;
    DirType type = DirType::threshold;

    bool matches(int wanted) const {
        switch (type) {
        case DirType::fixed: return wanted == size;
        case DirType::scalable: return minSize <= wanted && wanted <= maxSize;
        case DirType::threshold: return size - threshold <= wanted && wanted <= size + threshold;
        }
        return false;
    }
    int distance(int wanted) const {
        switch (type) {
        case DirType::fixed: return std::abs(size - wanted);
        case DirType::scalable:
            if (wanted < minSize) return minSize - wanted;
            if (wanted > maxSize) return wanted - maxSize;
            return 0;
        case DirType::threshold:
            if (wanted < size - threshold) return minSize - wanted;
            if (wanted > size + threshold) return wanted - maxSize;
            return 0;
        }
        return INT_MAX;
    }
};

struct Theme {
    std::vector<std::string> parents;
    std::vector<ThemeDir> dirs;
};

std::vector<std::string> splitList(const char* text, char separator) {
    std::vector<std::string> out;
    std::stringstream in(text ? text : "");
    for (std::string part; std::getline(in, part, separator);) {
        while (!part.empty() && part.front() == ' ') part.erase(part.begin());
        while (!part.empty() && part.back() == ' ') part.pop_back();
        if (!part.empty()) out.push_back(part);
    }
    return out;
}

int integerKey(GKeyFile* keys, const char* group, const char* key, int fallback) {
    GError* error = nullptr;
    const int value = g_key_file_get_integer(keys, group, key, &error);
    if (error) {
        g_error_free(error);
        return fallback;
    }
    return value;
}

// The theme's index from the first base folder that has one.
std::optional<Theme> loadTheme(const std::string& name, const std::vector<platform::Path>& bases) {
    for (const auto& base : bases) {
        const auto index = base / name / "index.theme";
        GKeyFile* keys = g_key_file_new();
        if (!g_key_file_load_from_file(keys, index.c_str(), G_KEY_FILE_NONE, nullptr)) {
            g_key_file_free(keys);
            continue;
        }
        Theme theme;
        char* inherits = g_key_file_get_string(keys, "Icon Theme", "Inherits", nullptr);
        theme.parents = splitList(inherits, ',');
        g_free(inherits);
        for (const char* listKey : {"Directories", "ScaledDirectories"}) {
            char* list = g_key_file_get_string(keys, "Icon Theme", listKey, nullptr);
            for (auto& subdir : splitList(list, ',')) {
                const char* group = subdir.c_str();
                ThemeDir dir;
                dir.subdir = subdir;
                dir.size = integerKey(keys, group, "Size", 0);
                if (dir.size <= 0) continue;  // a folder without a size is not a theme folder
                dir.scale = integerKey(keys, group, "Scale", 1);
                dir.minSize = integerKey(keys, group, "MinSize", dir.size);
                dir.maxSize = integerKey(keys, group, "MaxSize", dir.size);
                dir.threshold = integerKey(keys, group, "Threshold", 2);
                char* type = g_key_file_get_string(keys, group, "Type", nullptr);
                const std::string_view kind = type ? type : "Threshold";
                dir.type = kind == "Fixed" ? DirType::fixed : kind == "Scalable" ? DirType::scalable : DirType::threshold;
                g_free(type);
                theme.dirs.push_back(std::move(dir));
            }
            g_free(list);
        }
        g_key_file_free(keys);
        return theme;
    }
    return std::nullopt;
}

std::optional<platform::Path> existing(const platform::Path& stem) {
    for (auto ext : extensions) {
        platform::Path file = stem;
        file += ext;
        if (g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR)) return file;
    }
    return std::nullopt;
}

std::optional<platform::Path> lookupInTheme(const std::string& themeName, const Theme& theme, const std::string& icon, int size,
                                            const std::vector<platform::Path>& bases) {
    for (const auto& dir : theme.dirs) {
        if (dir.scale != 1 || !dir.matches(size)) continue;
        for (const auto& base : bases)
            if (auto file = existing(base / themeName / dir.subdir / icon)) return file;
    }
    std::optional<platform::Path> closest;
    int best = INT_MAX;
    for (const auto& dir : theme.dirs) {
        if (dir.scale != 1) continue;
        const int distance = dir.distance(size);
        if (distance >= best) continue;
        for (const auto& base : bases)
            if (auto file = existing(base / themeName / dir.subdir / icon)) {
                closest = file;
                best = distance;
                break;
            }
    }
    return closest;
}

std::optional<platform::Path> findInThemes(const std::string& themeName, const std::string& icon, int size,
                                           const std::vector<platform::Path>& bases, std::set<std::string>& visited) {
    if (!visited.insert(themeName).second) return std::nullopt;
    auto theme = loadTheme(themeName, bases);
    if (!theme) return std::nullopt;
    if (auto file = lookupInTheme(themeName, *theme, icon, size, bases)) return file;
    for (const auto& parent : theme->parents)
        if (auto file = findInThemes(parent, icon, size, bases, visited)) return file;
    return std::nullopt;
}

} // namespace

std::vector<platform::Path> IconLookup::baseFolders() {
    std::vector<platform::Path> out;
    const char* home = std::getenv("HOME");
    if (home && *home) out.push_back(platform::Path(home) / ".icons");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome) out.push_back(platform::Path(dataHome) / "icons");
    else if (home && *home) out.push_back(platform::Path(home) / ".local/share/icons");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    auto dirs = splitList(dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share", ':');
    for (const auto& dir : dirs) out.push_back(platform::Path(dir) / "icons");
    out.push_back("/usr/share/pixmaps");
    return out;
}

std::optional<platform::Path> IconLookup::find(std::string_view name, int size) const {
    if (name.empty()) return std::nullopt;
    if (name.front() == '/') {
        const std::string file(name);
        if (g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR)) return platform::Path(file);
        return std::nullopt;
    }
    std::string icon(name);
    for (auto ext : extensions)
        if (icon.ends_with(ext)) icon.resize(icon.size() - ext.size());
    // A name that reaches out of the icon folders is no icon name.
    if (icon.empty() || icon.find('/') != std::string::npos || icon == "." || icon == "..") return std::nullopt;

    const auto bases = baseFolders();
    std::set<std::string> visited;
    if (auto file = findInThemes(theme_, icon, size, bases, visited)) return file;
    if (auto file = findInThemes("hicolor", icon, size, bases, visited)) return file;
    for (const auto& base : bases)
        if (auto file = existing(base / icon)) return file;
    return std::nullopt;
}

} // namespace quillory::gtk
