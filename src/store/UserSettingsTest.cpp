#include "store/UserSettings.h"

#include "platform/posix/PosixFileSystem.h"
#include "platform/sim/InMemoryUserDefaults.h"
#include "store/LegacyKeyNames.h"
#include "platform/testing/TemporaryFolderTesting.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quillory {
namespace {

using namespace command;
using enum Modifier;
using platform::Bytes;
using platform::Path;

Bytes jsonBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

struct FakeHost final : StoreSettingsHost {
    void announceSettingsChange() override { ++announcements; }
    std::vector<SystemTime> runLogStartDates() const override { return starts; }
    void setLoginItemEnabled(bool enabled) override { loginItem.push_back(enabled); }
    void reloadFromStoreFile() override { ++reloads; }

    int announcements = 0;
    int reloads = 0;
    std::vector<bool> loginItem;
    std::vector<SystemTime> starts;
};

struct UserSettingsTest : ::testing::Test {
    testing::TemporaryFolder temporaryFolder{"quillory-settings-"};
    Path root = temporaryFolder.path();
    std::unique_ptr<posix::PosixFileSystem> files =
        std::make_unique<posix::PosixFileSystem>(platform::KnownFolders::underHome(root));
    sim::InMemoryUserDefaults defaults;
    FakeHost host;
    UserSettings settings{defaults, *files};
};

TEST_F(UserSettingsTest, hotkeyTableReadsEveryStoredForm) {
    const auto defaultsTable = KeyboardShortcutAction::defaultGlobalKeyboardShortcuts();
    const std::string stopR = R"({"action":"stopRecording"},{"key":"r","modifiers":["alt","command","hyper"]})";
    struct Case {
        const char* name;
        std::optional<platform::PlistValue> stored;
        GlobalKeyboardShortcuts expected;
    };
    const Case cases[] = {
        {"fresh", std::nullopt, defaultsTable},
        {"empty table means no hotkeys", jsonBytes("[]"), {}},
        {"current form, later pair wins",
         jsonBytes(R"([{"action":"stopRecording"},{"key":"s","modifiers":["command"]},)"
              R"({"action":"stopRecording"},{"key":"x","modifiers":[]}])"),
         {{StopRecording{}, Keystroke{KeyboardKey::x, {}}}}},
        {"legacy pair converts, unknown modifier skipped", jsonBytes("[" + stopR + "]"),
         {{StopRecording{}, Keystroke{KeyboardKey::r, {alt, command}}}}},
        {"legacy labels and unconvertible pairs",
         jsonBytes("[" + stopR + R"(,{"action":"runMacro"},{"key":"a","modifiers":[]},)"
              R"({"action":"activateQuickLauncher"},{"key":"RETURN","modifiers":["alt","command"]},)"
              R"({"action":"startRecordingToScratch"},{"key":" ","modifiers":[]}])"),
         {{StopRecording{}, Keystroke{KeyboardKey::r, {alt, command}}},
          {ActivateQuickLauncher{}, Keystroke{KeyboardKey::returnKey, {alt, command}}},
          {StartRecordingToScratch{}, Keystroke{KeyboardKey::space, {}}}}},
        {"one undecodable element sends the table down the legacy path",
         jsonBytes(R"([{"action":"teleport"},{"key":"t","modifiers":[]},)" + stopR + "]"),
         {{StopRecording{}, Keystroke{KeyboardKey::r, {alt, command}}}}},
        {"odd length", jsonBytes(R"([{"action":"stopRecording"}])"), defaultsTable},
        {"not an array", jsonBytes(R"({"action":"stopRecording"})"), defaultsTable},
        {"not JSON", jsonBytes("\x01garbage"), defaultsTable},
        {"text instead of data", platform::PlistValue(std::string("[]")), defaultsTable},
    };
    // One reader across every case: each change of the stored value is seen at its next read.
    GlobalKeyboardShortcutsReader reader(defaults);
    int unreadable = 0;
    defaults.onWrongKind([&](std::string_view) { ++unreadable; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            defaults.set(settingsKey::globalKeyboardShortcuts, *c.stored);
        else
            defaults.remove(settingsKey::globalKeyboardShortcuts);
        EXPECT_EQ(settings.globalKeyboardShortcuts(), c.expected);
        EXPECT_EQ(reader.current(), c.expected);
    }
    // A stored table that does not read is said, once for its key.
    EXPECT_EQ(unreadable, 1);
    defaults.onWrongKind({});
}

TEST_F(UserSettingsTest, clearedHotkeyStaysClearedAndTablesRoundTrip) {
    settings.setGlobalKeyboardShortcut(host, std::nullopt, ActivateQuickLauncher{});
    settings.setGlobalKeyboardShortcut(host, Keystroke{KeyboardKey::s, {command, shift}}, StopRecording{});
    auto expected = KeyboardShortcutAction::defaultGlobalKeyboardShortcuts();
    expected.erase(ActivateQuickLauncher{});
    expected.insert_or_assign(StopRecording{}, Keystroke{KeyboardKey::s, {command, shift}});
    EXPECT_EQ(settings.globalKeyboardShortcuts(), expected);
    EXPECT_EQ(host.announcements, 2);

    // A legacy table is written back in the current form once something stores the table.
    defaults.set(settingsKey::globalKeyboardShortcuts,
                 jsonBytes(R"([{"action":"stopRecording"},{"key":"NUM 3","modifiers":["control"]}])"));
    settings.setGlobalKeyboardShortcuts(settings.globalKeyboardShortcuts());
    const auto stored = platform::data(defaults, settingsKey::globalKeyboardShortcuts);
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(stored->begin(), stored->end()),
              R"([{"action":"stopRecording"},{"key":"keypad3","modifiers":["control"]}])");
}

TEST_F(UserSettingsTest, legacyKeyLabels) {
    for (auto [label, key] : std::vector<std::pair<std::string, std::string>>{
             {"NUM 3", "keypad3"}, {"3", "3"}, {"ENTER", "keypadEnter"}, {"NUM ENTER", "keypadEnter"},
             {"RETURN", "return"}, {"return", "a"}, {"", "a"}, {"F16", "a"}, {"SPACE", "a"}, {" ", "space"},
             {"*", "keypadMultiply"}, {"=", "equal"}, {"BACKSPACE", "delete"}, {"DELETE", "forwardDelete"}})
        EXPECT_EQ(convertLegacyKeyName(label), key) << '"' << label << '"';
}

TEST_F(UserSettingsTest, plainSettingsFallBackWhenAbsentOrMalformed) {
    EXPECT_EQ(settings.selectedMacroIndex(), 0);
    defaults.set(settingsKey::selectedMacroIndex, std::string("4"));
    EXPECT_EQ(settings.selectedMacroIndex(), 4);
    defaults.set(settingsKey::nextTipIndex, std::string("4"));
    EXPECT_EQ(settings.nextTipIndex(), 0);
    defaults.set(settingsKey::logsLastRotatedAt, std::string("yesterday"));
    EXPECT_EQ(settings.logsLastRotatedAt(), std::nullopt);

    EXPECT_TRUE(settings.availableExtensionSupportedBrowsers().empty());
    defaults.set(settingsKey::availableExtensionSupportedBrowsers, jsonBytes(R"(["chrome","safari"])"));
    EXPECT_TRUE(settings.availableExtensionSupportedBrowsers().empty());
    settings.setAvailableExtensionSupportedBrowsers({ExtensionSupportedBrowser::firefox, ExtensionSupportedBrowser::chrome});
    EXPECT_EQ(settings.availableExtensionSupportedBrowsers().size(), 2u);

    const std::string id = settings.userID();
    EXPECT_TRUE(Uuid::parse(id));
    EXPECT_EQ(id, Uuid::parse(id)->string());
    EXPECT_EQ(UserSettings(defaults, *files).userID(), id);

    const SystemTime nine{std::chrono::hours(9)}, half11{std::chrono::minutes(11 * 60 + 30)};
    EXPECT_EQ(settings.macroLastRunAt(host), std::nullopt);
    host.starts = {half11, nine};
    EXPECT_EQ(settings.macroLastRunAt(host), half11);
    settings.setMacroLastRunAt(nine);
    EXPECT_EQ(settings.macroLastRunAt(host), nine);
    settings.setMacroLastRunAt(std::nullopt);
    EXPECT_FALSE(defaults.object(settingsKey::macroLastRunAt));

    settings.setShouldLaunchAtLogin(host, true);
    settings.setShouldLaunchAtLogin(host, false);
    EXPECT_FALSE(settings.shouldLaunchAtLogin());
    EXPECT_EQ(host.loginItem, (std::vector<bool>{true, false}));
}

TEST_F(UserSettingsTest, changingTheStoreFolderMovesTheFileUnlessOneIsThere) {
    const Path home = files->knownFolder(platform::KnownFolder::home);
    EXPECT_EQ(settings.storeDirectory(), files->knownFolder(platform::KnownFolder::userLibrary) / "Quillory");
    ASSERT_TRUE(files->createDirectories(settings.storeDirectory()));
    ASSERT_TRUE(files->write(settings.storeDirectory() / storeFileName, jsonBytes("sealed")));

    const Path dropbox = home / "Dropbox";
    ASSERT_TRUE(files->createDirectories(dropbox));
    const Path old = settings.storeDirectory() / storeFileName;
    ASSERT_TRUE(settings.changeStoreLocation(host, dropbox));
    EXPECT_EQ(settings.storeFilePath(), "~/Dropbox");
    EXPECT_EQ(settings.storeDirectory(), dropbox);
    EXPECT_FALSE(files->exists(old));
    EXPECT_EQ(files->read(dropbox / storeFileName), jsonBytes("sealed"));
    EXPECT_EQ(host.reloads, 1);

    // A folder that already holds a store wins; the current file stays where it is.
    const Path sibling = home.parent_path() / (home.filename().string() + "ice");
    struct Cleanup { Path path; ~Cleanup() { std::filesystem::remove_all(path); } } cleanup{sibling};
    ASSERT_TRUE(files->createDirectories(sibling));
    ASSERT_TRUE(files->write(sibling / storeFileName, jsonBytes("theirs")));
    ASSERT_TRUE(settings.changeStoreLocation(host, sibling));
    EXPECT_EQ(settings.storeFilePath(), sibling.string());
    EXPECT_EQ(files->read(sibling / storeFileName), jsonBytes("theirs"));
    EXPECT_EQ(files->read(dropbox / storeFileName), jsonBytes("sealed"));

    // A copy that fails keeps the current store and setting.
    ASSERT_TRUE(settings.changeStoreLocation(host, dropbox));
    ASSERT_TRUE(files->remove(dropbox / storeFileName));
    ASSERT_TRUE(files->write(dropbox / storeFileName, jsonBytes("sealed")));
    EXPECT_FALSE(settings.changeStoreLocation(host, root / "missing-folder"));
    EXPECT_EQ(settings.storeFilePath(), "~/Dropbox");
    EXPECT_TRUE(files->exists(dropbox / storeFileName));
}

} // namespace
} // namespace quillory
