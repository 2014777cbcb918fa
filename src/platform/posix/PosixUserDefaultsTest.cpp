#include "platform/posix/PosixUserDefaults.h"

#include "platform/posix/PlistCodec.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/testing/TemporaryFolderTesting.h"
#include "platform/sim/SimFileSystem.h"
#include "core/ManualRunLoop.h"

#include <gtest/gtest.h>

#include <thread>

namespace quillory::posix {
namespace {

using platform::Bytes;
using platform::PlistArray;
using platform::PlistDate;
using platform::PlistDictionary;
using platform::PlistValue;
using platform::SystemTime;

class PosixUserDefaultsTest : public ::testing::Test {
protected:
    testing::TemporaryFolder home;
    PosixFileSystem fs{platform::KnownFolders::underHome(home.path())};
    platform::Path file = PosixUserDefaults::defaultsFile(fs, "com.quillory.Quillory");
};

TEST_F(PosixUserDefaultsTest, liveInTheConfigFolderUnderTheBundleIdentifier) {
    EXPECT_EQ(file, home.path() / ".config" / "quillory" / "com.quillory.Quillory.plist");
}

TEST_F(PosixUserDefaultsTest, announcesEachChangedKeyOnceReadsSeeIt) {
    PosixUserDefaults defaults(fs, file);
    std::vector<std::string> seen;
    auto subscription = defaults.changes().subscribe([&](const std::string& key) {
        seen.push_back(key + (defaults.object(key) ? " set" : " removed"));
    });
    defaults.set("nextTipIndex", 2);
    defaults.remove("nextTipIndex");
    defaults.remove("neverSet");
    EXPECT_EQ(seen, (std::vector<std::string>{"nextTipIndex set", "nextTipIndex removed"}));
}

TEST_F(PosixUserDefaultsTest, everyKindSurvivesARestart) {
    auto when = SystemTime(std::chrono::seconds(1700000000));
    PlistDictionary nested{{"b", PlistArray{1, "two", 3.5}}, {"a", false}};
    {
        PosixUserDefaults defaults(fs, file);
        defaults.set("hasBeenLaunchedBefore-2", true);
        defaults.set("selectedMacroIndex", -3);
        defaults.set("ratio", 0.25);
        defaults.set("userID", "3F2504E0-4F89-11D3-9A0C-0305E82C3301");
        defaults.set("globalKeyboardShortcuts", Bytes{'[', ']', 0});
        defaults.set("logsLastRotatedAt", PlistDate{when});
        defaults.set("nested", nested);
        defaults.set("gone", 1);
        defaults.remove("gone");
    }  // destruction writes what is pending

    PosixUserDefaults reopened(fs, file);
    EXPECT_EQ(platform::boolean(reopened, "hasBeenLaunchedBefore-2"), true);
    EXPECT_EQ(platform::integer(reopened, "selectedMacroIndex"), -3);
    EXPECT_EQ(platform::real(reopened, "ratio"), 0.25);
    EXPECT_EQ(platform::string(reopened, "userID"), "3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    EXPECT_EQ(platform::data(reopened, "globalKeyboardShortcuts"), (Bytes{'[', ']', 0}));
    EXPECT_EQ(platform::date(reopened, "logsLastRotatedAt"), when);
    EXPECT_EQ(platform::dictionary(reopened, "nested"), nested);
    EXPECT_FALSE(reopened.object("gone"));
}

TEST_F(PosixUserDefaultsTest, wrongKindsReadAsAbsentAfterARestart) {
    {
        PosixUserDefaults defaults(fs, file);
        defaults.set("macroLastRunAt", "yesterday");
        defaults.set("globalKeyboardShortcuts", "not data");
        defaults.set("nextTipIndex", Bytes{7});
        defaults.flush();
    }
    PosixUserDefaults reopened(fs, file);
    EXPECT_EQ(platform::date(reopened, "macroLastRunAt"), std::nullopt);
    EXPECT_EQ(platform::data(reopened, "globalKeyboardShortcuts"), std::nullopt);
    EXPECT_EQ(platform::integer(reopened, "nextTipIndex"), std::nullopt);
    EXPECT_TRUE(reopened.object("nextTipIndex"));  // present, just not an integer
}

TEST_F(PosixUserDefaultsTest, flushWritesAnXmlPropertyListAtOnce) {
    PosixUserDefaults defaults(fs, file);
    defaults.set("shouldLaunchAtLogin", true);
    defaults.flush();
    auto written = fs.read(file).value();
    std::string text(written.begin(), written.end());
    EXPECT_NE(text.find("<plist"), std::string::npos);
    EXPECT_NE(text.find("<key>shouldLaunchAtLogin</key>"), std::string::npos);
    EXPECT_FALSE(defaults.lastWriteError());
}

TEST_F(PosixUserDefaultsTest, anUnreadableFileIsSetAsideWithANoteAndTheDefaultsUsed) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<array>";
    for (int i = 0; i < 100000; ++i) deep += "</array>";
    const std::string unreadable[] = {
        "<x",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>not a dictionary</string></array></plist>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>" + deep + "</dict></plist>",
    };
    ASSERT_TRUE(fs.createDirectories(file.parent_path()));
    for (const auto& content : unreadable) {
        ASSERT_TRUE(fs.write(file, Bytes(content.begin(), content.end())));
        {
            PosixUserDefaults defaults(fs, file);
            EXPECT_FALSE(defaults.object("a"));
            ASSERT_EQ(defaults.loadNotes().size(), 1u);
            EXPECT_TRUE(defaults.loadNotes()[0].starts_with("The settings could not be read")) << defaults.loadNotes()[0];
            defaults.set("shouldLaunchAtLogin", true);
        }
        // The file is kept whole beside the new one.
        std::optional<platform::Path> aside;
        const auto names = fs.list(file.parent_path()).value();
        for (const auto& name : names)
            if (name.starts_with(file.filename().string() + ".unreadable-")) aside = file.parent_path() / name;
        ASSERT_TRUE(aside);
        EXPECT_EQ(fs.read(*aside).value(), Bytes(content.begin(), content.end()));
        ASSERT_TRUE(fs.remove(*aside));
        EXPECT_TRUE(PosixUserDefaults(fs, file).loadNotes().empty());
    }
}

TEST(PosixUserDefaultsSetAside, anUnreadableFileThatCannotBeSetAsideIsNeverWrittenOver) {
    ManualRunLoop loop;
    sim::SimFileSystem files(loop);
    const platform::Path settings = "/sim/home/user/.config/quillory/com.quillory.Quillory.plist";
    files.seedFile(settings, "<x");
    files.failNext(sim::FileOp::move, settings, platform::IoError::permissionDenied);
    {
        PosixUserDefaults defaults(files, settings);
        ASSERT_EQ(defaults.loadNotes().size(), 1u);
        EXPECT_NE(defaults.loadNotes()[0].find("nor set aside (permission denied)"), std::string::npos)
            << defaults.loadNotes()[0];
        defaults.set("shouldLaunchAtLogin", true);
        defaults.flush();
    }
    EXPECT_EQ(files.read(settings).value(), (Bytes{'<', 'x'}));
}

TEST_F(PosixUserDefaultsTest, temporaryFilesOfAKilledWriteGoAtTheNextStart) {
    ASSERT_TRUE(fs.createDirectories(file.parent_path()));
    {
        PosixUserDefaults defaults(fs, file);
        defaults.set("shouldLaunchAtLogin", true);
    }
    // What a write killed before its rename leaves: a temporary file beside the settings that no one holds.
    ASSERT_TRUE(fs.write(file.parent_path() / ("." + file.filename().string() + ".tmp-killed0001"), Bytes{'x'}));

    PosixUserDefaults reopened(fs, file);
    EXPECT_EQ(fs.list(file.parent_path()).value(), std::vector<std::string>{file.filename().string()});
    EXPECT_EQ(reopened.loadNotes(), std::vector<std::string>{"Removed 1 temporary files of interrupted settings writes"});
    EXPECT_EQ(platform::boolean(reopened, "shouldLaunchAtLogin"), true);
}

TEST_F(PosixUserDefaultsTest, aValueOfTheWrongKindIsReportedOnceForItsKey) {
    PosixUserDefaults defaults(fs, file);
    defaults.set("macroLastRunAt", "yesterday");
    defaults.set("nextTipIndex", Bytes{7});
    std::vector<std::string> reported;
    defaults.onWrongKind([&](std::string_view key) { reported.emplace_back(key); });
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(platform::date(defaults, "macroLastRunAt"));
        EXPECT_FALSE(platform::integer(defaults, "nextTipIndex"));
        EXPECT_FALSE(platform::integer(defaults, "missing"));
    }
    EXPECT_EQ(reported, (std::vector<std::string>{"macroLastRunAt", "nextTipIndex"}));
    defaults.onWrongKind({});
}

TEST_F(PosixUserDefaultsTest, manyThreadsWritingLoseNothing) {
    {
        PosixUserDefaults defaults(fs, file);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 200; ++i) {
                    defaults.set("k" + std::to_string(t) + "-" + std::to_string(i), i);
                    (void)defaults.object("k0-0");
                }
            });
        for (auto& thread : threads) thread.join();
    }
    PosixUserDefaults reopened(fs, file);
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 200; i += 37)
            EXPECT_EQ(platform::integer(reopened, "k" + std::to_string(t) + "-" + std::to_string(i)), i);
}

TEST(PlistCodec, roundTripsEveryKindInKeyOrder) {
    PlistValue value(PlistDictionary{{"z", 1}, {"a", "é"}, {"m", PlistArray{true, std::int64_t{-9000000000}}}});
    auto xml = xmlPlist(value);
    EXPECT_EQ(parsePlist(xml), value);

    EXPECT_EQ(parsePlist(Bytes{'n', 'o', 'p', 'e'}), std::nullopt);
    EXPECT_EQ(parsePlist(Bytes{}), std::nullopt);
    // Dates keep whole seconds in the XML form.
    auto at = SystemTime(std::chrono::seconds(978307200 + 5) + std::chrono::microseconds(250));
    EXPECT_EQ(parsePlist(xmlPlist(PlistDate{at})), PlistValue(PlistDate{SystemTime(std::chrono::seconds(978307205))}));
}

} // namespace
} // namespace quillory::posix
