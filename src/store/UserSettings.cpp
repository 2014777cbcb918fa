#include "store/UserSettings.h"

#include "browser/DataDirectory.h"
#include "store/LegacyKeyNames.h"

#include <algorithm>

namespace quillory {

using platform::Bytes;
using platform::Path;
using platform::PlistValue;

namespace {

Bytes jsonData(const json::Value& value) {
    const std::string text = json::serialize(value);
    return Bytes(text.begin(), text.end());
}

std::string_view textOf(const Bytes& data) { return {reinterpret_cast<const char*>(data.data()), data.size()}; }

// The current form: [action, keystroke, action, keystroke, ...]; a later pair wins.
std::optional<GlobalKeyboardShortcuts> decodeCurrentTable(const json::Value& value) {
    const auto* items = value.if_array();
    if (!items || items->size() % 2 != 0) return std::nullopt;
    GlobalKeyboardShortcuts table;
    for (std::size_t i = 0; i < items->size(); i += 2) {
        auto action = KeyboardShortcutAction::fromJson((*items)[i]);
        auto keystroke = Keystroke::fromJson((*items)[i + 1]);
        if (!action || !keystroke) return std::nullopt;
        table.insert_or_assign(*action, *keystroke);
    }
    return table;
}

GlobalKeyboardShortcuts decodeLegacyTable(const json::Array& items) {
    GlobalKeyboardShortcuts table;
    for (std::size_t i = 0; i < items.size(); i += 2)
        if (auto pair = migrateLegacyGlobalKeyboardShortcuts(items[i], items[i + 1]))
            table.insert_or_assign(pair->first, pair->second);
    return table;
}

} // namespace

std::int64_t UserSettings::selectedMacroIndex() const {
    return platform::integer(defaults_, settingsKey::selectedMacroIndex).value_or(0);
}
void UserSettings::setSelectedMacroIndex(std::int64_t index) { defaults_.set(settingsKey::selectedMacroIndex, index); }

std::optional<std::string> UserSettings::storeFilePath() const {
    return platform::string(defaults_, settingsKey::storeFilePath);
}

Path UserSettings::storeDirectory() const {
    if (auto text = storeFilePath())
        return platform::expandingTilde(*text, files_.knownFolder(platform::KnownFolder::home));
    return dataDirectory(files_);
}

bool UserSettings::changeStoreLocation(StoreSettingsHost& host, const Path& folder) {
    host.announceSettingsChange();
    const Path current = storeDirectory() / storeFileName;
    const Path target = folder / storeFileName;
    if (!files_.exists(target) && files_.exists(current)) {
        // Without a copy the old file must stay, and switching would show an empty store.
        if (!files_.copy(current, target)) return false;
        (void)files_.remove(current);
    }
    defaults_.set(settingsKey::storeFilePath,
                  platform::abbreviatingWithTilde(folder, files_.knownFolder(platform::KnownFolder::home)));
    host.reloadFromStoreFile();
    return true;
}

GlobalKeyboardShortcuts UserSettings::globalKeyboardShortcuts() const {
    const auto stored = defaults_.object(settingsKey::globalKeyboardShortcuts);
    return decodeGlobalKeyboardShortcuts(stored ? &*stored : nullptr, &defaults_);
}

GlobalKeyboardShortcuts decodeGlobalKeyboardShortcuts(const PlistValue* stored, const platform::UserDefaults* storedIn) {
    if (!stored) return KeyboardShortcutAction::defaultGlobalKeyboardShortcuts();
    const auto unreadable = [&] {
        if (storedIn) storedIn->noteWrongKind(settingsKey::globalKeyboardShortcuts);
        return KeyboardShortcutAction::defaultGlobalKeyboardShortcuts();
    };
    const auto* data = stored->get<Bytes>();
    if (!data) return unreadable();
    const auto parsed = json::parse(textOf(*data));
    if (!parsed) return unreadable();
    if (auto table = decodeCurrentTable(*parsed)) return *table;
    const auto* items = parsed->if_array();
    if (!items || items->size() % 2 != 0) return unreadable();
    return decodeLegacyTable(*items);
}

void UserSettings::setGlobalKeyboardShortcuts(const GlobalKeyboardShortcuts& table) {
    json::Array items;
    for (const auto& [action, keystroke] : table) {
        items.push_back(action.toJson());
        items.push_back(keystroke.toJson());
    }
    defaults_.set(settingsKey::globalKeyboardShortcuts, jsonData(json::Value(std::move(items))));
}

void UserSettings::setGlobalKeyboardShortcut(StoreSettingsHost& host, std::optional<Keystroke> keystroke,
                                             const KeyboardShortcutAction& action) {
    host.announceSettingsChange();
    auto table = globalKeyboardShortcuts();
    if (keystroke)
        table.insert_or_assign(action, *keystroke);
    else
        table.erase(action);
    setGlobalKeyboardShortcuts(table);
}

std::string UserSettings::userID() {
    if (auto stored = platform::string(defaults_, settingsKey::userID)) return *stored;
    std::string id = Uuid::random().string();
    defaults_.set(settingsKey::userID, id);
    return id;
}

std::set<ExtensionSupportedBrowser> UserSettings::availableExtensionSupportedBrowsers() const {
    std::set<ExtensionSupportedBrowser> browsers;
    const auto data = platform::data(defaults_, settingsKey::availableExtensionSupportedBrowsers);
    if (!data) return browsers;
    const auto parsed = json::parse(textOf(*data));
    if (!parsed) return browsers;
    auto decoded = json::decode<std::vector<ExtensionSupportedBrowser>>(*parsed);
    if (!decoded) return browsers;
    browsers.insert(decoded->begin(), decoded->end());
    return browsers;
}

void UserSettings::setAvailableExtensionSupportedBrowsers(const std::set<ExtensionSupportedBrowser>& browsers) {
    const std::vector<ExtensionSupportedBrowser> list(browsers.begin(), browsers.end());
    defaults_.set(settingsKey::availableExtensionSupportedBrowsers, jsonData(json::encode(list)));
}

std::optional<SystemTime> UserSettings::macroLastRunAt(const StoreSettingsHost& host) const {
    if (auto stored = platform::date(defaults_, settingsKey::macroLastRunAt)) return stored;
    const auto starts = host.runLogStartDates();
    if (starts.empty()) return std::nullopt;
    return *std::max_element(starts.begin(), starts.end());
}

void UserSettings::setMacroLastRunAt(std::optional<SystemTime> date) { setOptionalDate(settingsKey::macroLastRunAt, date); }

std::optional<SystemTime> UserSettings::logsLastRotatedAt() const {
    return platform::date(defaults_, settingsKey::logsLastRotatedAt);
}
void UserSettings::setLogsLastRotatedAt(std::optional<SystemTime> date) {
    setOptionalDate(settingsKey::logsLastRotatedAt, date);
}

std::int64_t UserSettings::nextTipIndex() const {
    // A non-integer counts as absent, so no text or real conversion here.
    const auto value = defaults_.object(settingsKey::nextTipIndex);
    if (value)
        if (const auto* number = value->get<std::int64_t>()) return *number;
    return 0;
}
void UserSettings::setNextTipIndex(std::int64_t index) { defaults_.set(settingsKey::nextTipIndex, index); }

bool UserSettings::shouldLaunchAtLogin() const {
    return platform::boolean(defaults_, settingsKey::shouldLaunchAtLogin).value_or(false);
}

void UserSettings::setShouldLaunchAtLogin(StoreSettingsHost& host, bool enabled) {
    host.announceSettingsChange();
    defaults_.set(settingsKey::shouldLaunchAtLogin, enabled);
    host.setLoginItemEnabled(enabled);
}

bool UserSettings::isCrashReportingEnabled() const {
    return platform::boolean(defaults_, settingsKey::isCrashReportingEnabled).value_or(false);
}

bool UserSettings::hasNewStoreExtensionMigrationBeenPerformed() const {
    return platform::boolean(defaults_, settingsKey::hasNewStoreExtensionMigrationBeenPerformed).value_or(false);
}
void UserSettings::setHasNewStoreExtensionMigrationBeenPerformed() {
    defaults_.set(settingsKey::hasNewStoreExtensionMigrationBeenPerformed, true);
}

void UserSettings::setOptionalDate(std::string_view key, std::optional<SystemTime> date) {
    if (date)
        defaults_.set(key, platform::PlistDate{*date});
    else
        defaults_.remove(key);
}

GlobalKeyboardShortcutsReader::GlobalKeyboardShortcutsReader(const platform::UserDefaults& defaults)
    : defaults_(defaults) {}

const GlobalKeyboardShortcuts& GlobalKeyboardShortcutsReader::current() {
    auto stored = defaults_.object(settingsKey::globalKeyboardShortcuts);
    if (!hasRead_ || stored != lastStored_) {
        table_ = decodeGlobalKeyboardShortcuts(stored ? &*stored : nullptr, &defaults_);
        lastStored_ = std::move(stored);
        hasRead_ = true;
    }
    return table_;
}

} // namespace quillory
