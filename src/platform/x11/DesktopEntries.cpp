#include "platform/x11/DesktopEntries.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace quillory::x11 {

namespace {

std::string baseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string withoutDesktopSuffix(std::string id) {
    if (id.ends_with(".desktop")) id.resize(id.size() - 8);
    return id;
}

// The two supported browsers go by the identifiers they have on the system the program was written for, so that
// every browser rule and every stored macro holds on Linux too; their Linux entries, most preferred first.
struct BrowserFamily {
    std::string_view bundleId;
    std::vector<std::string_view> entryIds;
};
const std::vector<BrowserFamily>& browserFamilies() {
    static const std::vector<BrowserFamily> families{
        {"com.google.Chrome", {"google-chrome", "google-chrome-stable", "chromium", "chromium-browser"}},
        {"org.mozilla.firefox", {"firefox", "firefox-esr"}},
    };
    return families;
}

std::string bundleIdOfEntry(const std::string& entryId) {
    for (const auto& family : browserFamilies())
        if (std::ranges::find(family.entryIds, entryId) != family.entryIds.end()) return std::string(family.bundleId);
    return entryId;
}

std::vector<std::string_view> entryIdsFor(std::string_view bundleId) {
    for (const auto& family : browserFamilies())
        if (family.bundleId == bundleId) return family.entryIds;
    return {bundleId};
}

std::vector<std::string> executablesOf(platform::Pid pid) {
    std::vector<std::string> out;
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (!error) out.push_back(exe.filename().string());
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    std::string argv0;
    if (std::getline(cmdline, argv0, '\0') && !argv0.empty()) out.push_back(baseName(argv0));
    return out;
}

} // namespace

void DesktopEntries::reload() {
    entries_.clear();
    GList* all = g_app_info_get_all();
    for (GList* item = all; item; item = item->next) {
        auto* info = G_APP_INFO(item->data);
        if (!G_IS_DESKTOP_APP_INFO(info)) continue;
        auto* desktop = G_DESKTOP_APP_INFO(info);
        Entry entry;
        if (const char* id = g_app_info_get_id(info)) entry.id = withoutDesktopSuffix(id);
        if (const char* name = g_app_info_get_name(info)) entry.name = name;
        if (const char* file = g_desktop_app_info_get_filename(desktop)) entry.file = file;
        if (const char* wmClass = g_desktop_app_info_get_startup_wm_class(desktop)) entry.wmClass = wmClass;
        if (const char* executable = g_app_info_get_executable(info)) entry.executable = baseName(executable);
        if (!entry.id.empty()) entries_.push_back(std::move(entry));
    }
    g_list_free_full(all, g_object_unref);
    loaded_ = std::chrono::steady_clock::now();
}

AppIdentity DesktopEntries::identify(platform::Pid pid, const std::string& wmClass, const std::string& wmInstance) {
    const auto executables = executablesOf(pid);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!loaded_) reload();
        for (const auto& entry : entries_)
            if (!entry.wmClass.empty() && (entry.wmClass == wmClass || entry.wmClass == wmInstance))
                return {bundleIdOfEntry(entry.id), entry.name, platform::Path(entry.file)};
        for (const auto& entry : entries_)
            for (const auto& executable : executables)
                if (!entry.executable.empty() && entry.executable == executable)
                    return {bundleIdOfEntry(entry.id), entry.name, platform::Path(entry.file)};
        // Entries installed since the last look; at most once a second.
        if (std::chrono::steady_clock::now() - *loaded_ < std::chrono::seconds(1)) break;
        loaded_.reset();
    }
    AppIdentity out;
    if (!wmClass.empty()) out.bundleId = out.name = wmClass;
    return out;
}

std::optional<platform::Path> DesktopEntries::fileForId(std::string_view bundleId) const {
    for (auto entryId : entryIdsFor(bundleId)) {
        const std::string id = std::string(entryId) + ".desktop";
        GDesktopAppInfo* info = g_desktop_app_info_new(id.c_str());
        if (!info) continue;
        std::optional<platform::Path> out;
        if (const char* file = g_desktop_app_info_get_filename(info)) out = platform::Path(file);
        g_object_unref(info);
        if (out) return out;
    }
    return std::nullopt;
}

std::optional<std::string> DesktopEntries::bundleIdOfFile(const platform::Path& file) {
    if (file.extension() != ".desktop") return std::nullopt;
    return bundleIdOfEntry(file.stem().string());
}

std::optional<platform::InstalledApplication> DesktopEntries::applicationOfFile(const platform::Path& file) {
    auto bundleId = bundleIdOfFile(file);
    if (!bundleId) return std::nullopt;
    GKeyFile* keys = g_key_file_new();
    std::optional<platform::InstalledApplication> out;
    if (g_key_file_load_from_file(keys, file.c_str(), G_KEY_FILE_NONE, nullptr))
        if (char* name = g_key_file_get_locale_string(keys, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_NAME, nullptr, nullptr)) {
            if (*name) out = platform::InstalledApplication{name, *bundleId};
            g_free(name);
        }
    g_key_file_free(keys);
    return out;
}

std::optional<std::string> DesktopEntries::iconOfFile(const platform::Path& file) {
    GKeyFile* keys = g_key_file_new();
    std::optional<std::string> out;
    if (g_key_file_load_from_file(keys, file.c_str(), G_KEY_FILE_NONE, nullptr))
        if (char* icon = g_key_file_get_string(keys, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_ICON, nullptr)) {
            if (*icon) out = icon;
            g_free(icon);
        }
    g_key_file_free(keys);
    return out;
}

} // namespace quillory::x11
