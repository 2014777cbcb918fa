#pragma once

#include "core/Clock.h"
#include "input/KeyboardShortcutAction.h"
#include "model/ExtensionSupportedBrowser.h"
#include "platform/FileSystem.h"
#include "platform/UserDefaults.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// User-defaults keys the store owns or reads.
namespace settingsKey {
inline constexpr std::string_view selectedMacroIndex = "selectedMacroIndex";
inline constexpr std::string_view storeFilePath = "storeFilePath";
inline constexpr std::string_view globalKeyboardShortcuts = "globalKeyboardShortcuts";
inline constexpr std::string_view userID = "userID";
inline constexpr std::string_view availableExtensionSupportedBrowsers = "availableExtensionSupportedBrowsers";
inline constexpr std::string_view macroLastRunAt = "macroLastRunAt";
inline constexpr std::string_view logsLastRotatedAt = "logsLastRotatedAt";
inline constexpr std::string_view nextTipIndex = "nextTipIndex";
inline constexpr std::string_view shouldLaunchAtLogin = "shouldLaunchAtLogin";
inline constexpr std::string_view hasNewStoreExtensionMigrationBeenPerformed = "hasNewStoreExtensionMigrationBeenPerformed";
inline constexpr std::string_view isCrashReportingEnabled = "isCrashReportingEnabled";
} // namespace settingsKey

inline constexpr std::string_view storeFileName = "store.quillorydb";

// What the settings need of the Store that carries them.
class StoreSettingsHost {
public:
    virtual ~StoreSettingsHost() = default;
    // Announced before a setting that views show changes.
    virtual void announceSettingsChange() = 0;
    // The start of every run log of every macro.
    virtual std::vector<SystemTime> runLogStartDates() const = 0;
    // Registers or unregisters the login-item launcher; the result is not examined.
    virtual void setLoginItemEnabled(bool enabled) = 0;
    // Loads the store file from the current store folder and replaces the collection with it.
    virtual void reloadFromStoreFile() = 0;
};

// The settings kept in user defaults. Nothing is cached: every read goes to the defaults, every write
// goes there at once. Safe from any thread except the members that take the host (main thread).
class UserSettings {
public:
    UserSettings(platform::UserDefaults& defaults, platform::FileSystem& files) : defaults_(defaults), files_(files) {}

    std::int64_t selectedMacroIndex() const;
    void setSelectedMacroIndex(std::int64_t index);

    // The stored text, none until the store was first moved.
    std::optional<std::string> storeFilePath() const;
    // The folder that holds the store file.
    platform::Path storeDirectory() const;
    // Moves the store file into `folder` unless one is there already, switches to it and reloads.
    // False, and nothing changes, when the current store file could not be copied there.
    bool changeStoreLocation(StoreSettingsHost& host, const platform::Path& folder);

    GlobalKeyboardShortcuts globalKeyboardShortcuts() const;
    void setGlobalKeyboardShortcuts(const GlobalKeyboardShortcuts& table);
    // None removes the command's hotkey; the default does not come back.
    void setGlobalKeyboardShortcut(StoreSettingsHost& host, std::optional<Keystroke> keystroke,
                                   const KeyboardShortcutAction& action);

    // Made and stored on first read, never changed afterwards.
    std::string userID();

    std::set<ExtensionSupportedBrowser> availableExtensionSupportedBrowsers() const;
    void setAvailableExtensionSupportedBrowsers(const std::set<ExtensionSupportedBrowser>& browsers);

    // The stored date, else the latest run-log start over all macros.
    std::optional<SystemTime> macroLastRunAt(const StoreSettingsHost& host) const;
    void setMacroLastRunAt(std::optional<SystemTime> date);

    std::optional<SystemTime> logsLastRotatedAt() const;
    void setLogsLastRotatedAt(std::optional<SystemTime> date);

    std::int64_t nextTipIndex() const;
    void setNextTipIndex(std::int64_t index);

    bool shouldLaunchAtLogin() const;
    void setShouldLaunchAtLogin(StoreSettingsHost& host, bool enabled);

    bool isCrashReportingEnabled() const;
    bool hasNewStoreExtensionMigrationBeenPerformed() const;
    void setHasNewStoreExtensionMigrationBeenPerformed();

private:
    void setOptionalDate(std::string_view key, std::optional<SystemTime> date);

    platform::UserDefaults& defaults_;
    platform::FileSystem& files_;
};

// The stored value of "globalKeyboardShortcuts" (none when absent) as a table; the defaults when it is no data
// or does not decode.
// A stored value that is no table gives the defaults, and is told to `storedIn`'s wrong-kind report when given.
GlobalKeyboardShortcuts decodeGlobalKeyboardShortcuts(const platform::PlistValue* stored,
                                                      const platform::UserDefaults* storedIn = nullptr);

// The global hotkey table for a reader on every key press. The stored value is read every time, so any change is
// seen at once, and decoded only when it differs from the last one read. One thread at a time.
class GlobalKeyboardShortcutsReader {
public:
    explicit GlobalKeyboardShortcutsReader(const platform::UserDefaults& defaults);
    // Valid until the next call.
    const GlobalKeyboardShortcuts& current();

private:
    const platform::UserDefaults& defaults_;
    std::optional<platform::PlistValue> lastStored_;
    bool hasRead_ = false;
    GlobalKeyboardShortcuts table_;
};

} // namespace quillory
