#include "platform/posix/PosixUserDefaults.h"

#include "platform/posix/PlistCodec.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/TemporaryFolder.h"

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

class PosixUserDefaultsTest : public testing::Test {
protected:
    TemporaryFolder home;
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

TEST_F(PosixUserDefaultsTest, anUnreadableFileStartsEmpty) {
    ASSERT_TRUE(fs.createDirectories(file.parent_path()));
    ASSERT_TRUE(fs.write(file, Bytes{'<', 'x'}));
    PosixUserDefaults defaults(fs, file);
    EXPECT_FALSE(defaults.object("anything"));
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
