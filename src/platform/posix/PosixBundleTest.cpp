#include "platform/posix/PosixBundle.h"

#include "platform/posix/PlistCodec.h"
#include "platform/testing/TemporaryFolderTesting.h"

#include <gtest/gtest.h>

#include <plist/plist.h>

namespace quillory::posix {
namespace {

using platform::Bytes;
using platform::Path;
using platform::PlistDictionary;
using platform::PlistValue;

Bytes binaryPlist(const PlistValue& value) {
    // Through XML and the library's own binary writer: our codec only ever writes XML.
    auto xml = xmlPlist(value);
    plist_t root = nullptr;
    plist_from_xml(reinterpret_cast<const char*>(xml.data()), static_cast<std::uint32_t>(xml.size()), &root);
    char* out = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &out, &length);
    Bytes bytes(out, out + length);
    plist_to_bin_free(out);
    plist_free(root);
    return bytes;
}

class PosixBundleTest : public ::testing::Test {
protected:
    testing::TemporaryFolder tmp;
    PosixFileSystem fs{platform::KnownFolders::underHome(tmp.path())};
    Path app = tmp / "Quillory.app";

    void SetUp() override { ASSERT_TRUE(fs.createDirectories(app / "Contents" / "Resources")); }
    void put(const Path& path, const Bytes& bytes) {
        ASSERT_TRUE(fs.createDirectories(path.parent_path()));
        ASSERT_TRUE(fs.write(path, bytes));
    }
    Environment noEnvironment() {
        return [](std::string_view) { return std::optional<std::string>(); };
    }
};

TEST_F(PosixBundleTest, readsInfoAndConfigAndFindsResources) {
    put(app / "Contents" / "Info.plist",
        binaryPlist(PlistDictionary{{"CFBundleIdentifier", "com.example.Other"}, {"CFBundleShortVersionString", "2.3.1"},
                                    {"CFBundleVersion", 145}}));
    put(app / "Contents" / "Resources" / "Config.plist", xmlPlist(PlistDictionary{{"RailsAppBase", "https://x.test"}}));
    put(app / "Contents" / "Resources" / "chrome-native-messaging-host-config.json", Bytes{'{', '}'});

    PosixBundle bundle(fs, app);
    EXPECT_EQ(bundle.bundleIdentifier(), "com.example.Other");
    EXPECT_EQ(bundle.infoString("CFBundleShortVersionString"), "2.3.1");
    EXPECT_EQ(bundle.infoString("CFBundleVersion"), std::nullopt);  // not a text
    EXPECT_EQ(*bundle.config()->find("RailsAppBase")->get<std::string>(), "https://x.test");
    EXPECT_EQ(bundle.resource("chrome-native-messaging-host-config", "json"),
              app / "Contents" / "Resources" / "chrome-native-messaging-host-config.json");
    EXPECT_EQ(bundle.resource("firefox-native-messaging-host-config", "json"), std::nullopt);
    EXPECT_EQ(bundle.bundleIdentifierOfBundle(app), "com.example.Other");
    EXPECT_EQ(bundle.bundleIdentifierOfBundle(tmp / "Nothing.app"), std::nullopt);
}

TEST_F(PosixBundleTest, fallsBackToTheDefaultIdentifierAndRejectsAConfigThatIsNotADictionary) {
    put(app / "Contents" / "Resources" / "Config.plist", xmlPlist(platform::PlistArray{"a"}));
    PosixBundle bundle(fs, app);
    EXPECT_EQ(bundle.bundleIdentifier(), "com.quillory.Quillory");
    EXPECT_EQ(bundle.config(), std::nullopt);
    EXPECT_EQ(bundle.resourcesDir(), app / "Contents" / "Resources");
}

TEST_F(PosixBundleTest, locatesTheBundleFromTheEnvironmentThenBesideTheExecutable) {
    put(app / "Contents" / "Info.plist", xmlPlist(PlistDictionary{}));
    auto env = [&](std::string_view name) -> std::optional<std::string> {
        if (name == "QUILLORY_RESOURCES") return tmp.path().string();
        return std::nullopt;
    };
    EXPECT_EQ(PosixBundle::locate(fs, "/nowhere/bin/Quillory", env), app);

    auto installed = tmp / "prefix" / "share" / "quillory" / "Quillory.app";
    put(installed / "Contents" / "Info.plist", xmlPlist(PlistDictionary{}));
    EXPECT_EQ(PosixBundle::locate(fs, tmp / "prefix" / "bin" / "Quillory", noEnvironment()), installed);
    // Started through a link elsewhere, as /proc/self/exe always is: the tree the link leads into counts.
    put(tmp / "prefix" / "bin" / "Quillory", Bytes{'#', '!'});
    ASSERT_TRUE(fs.createDirectories(tmp / "links"));
    std::filesystem::create_symlink(tmp / "prefix" / "bin" / "Quillory", tmp / "links" / "Quillory");
    EXPECT_EQ(PosixBundle::locate(fs, tmp / "links" / "Quillory", noEnvironment()), installed);

    auto fallback = PosixBundle::locate(fs, "/nowhere/bin/Quillory", noEnvironment());
    EXPECT_EQ(fallback, Path(QUILLORY_SOURCE_DIR) / "resources" / "Quillory.app");
}

TEST(ShippedBundle, declaresItsIdentityAndConfig) {
    PosixFileSystem fs{platform::KnownFolders::underHome("/nonexistent")};
    PosixBundle bundle(fs, Path(QUILLORY_SOURCE_DIR) / "resources" / "Quillory.app");
    EXPECT_EQ(bundle.bundleIdentifier(), "com.quillory.Quillory");
    EXPECT_EQ(bundle.infoString("CFBundleShortVersionString"), "1.0");
    EXPECT_EQ(bundle.infoString("CFBundleVersion"), "1");
    EXPECT_TRUE(bundle.infoString("MinimumSupportedExtensionVersion"));
    EXPECT_TRUE(bundle.infoString("NSHumanReadableCopyright"));
    auto config = bundle.config();
    ASSERT_TRUE(config);
    for (auto key : {"RailsAppBase", "AmplitudeAPIKey", "ChromeExtensionID", "FirefoxExtensionID"})
        EXPECT_TRUE(config->find(key)) << key;
}

} // namespace
} // namespace quillory::posix
