// The manifests on the real file system, under a temporary QUILLORY_HOME.

#include "browser/NativeMessagingHosts.h"

#include "browser/testing/BrowserTesting.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/testing/TemporaryFolderTesting.h"
#include "platform/sim/InMemoryUserDefaults.h"
#include "platform/sim/SimBundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quillory {
namespace {

namespace fs = std::filesystem;
using B = ExtensionSupportedBrowser;

const std::string chromeID = "abcdefghijklmnopabcdefghijklmnop";
const std::string otherChromeID = "ponmlkjihgfedcbaponmlkjihgfedcba";
const std::string firefoxID = "quillory@example.org";

const char* chromeTemplate =
    R"({"name": "com.quillory.quillory_native_messaging_host", "path": "<PATH>", "type": "stdio", "allowed_origins": ["chrome-extension://<EXTENSION_ID>/"]})";
const char* firefoxTemplate =
    R"({"name": "com.quillory.quillory_native_messaging_host", "path": "<PATH>", "type": "stdio", "allowed_extensions": ["<EXTENSION_ID>"]})";

std::string str(const json::Value& v) { return v.is_string() ? std::string(v.as_string()) : json::serialize(v); }

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

class NativeMessagingHostsTest : public ::testing::Test {
protected:
    NativeMessagingHostsTest() {
        fs::create_directories(home / ".config" / "google-chrome");
        fs::create_directories(home / ".mozilla" / "native-messaging-hosts");
        makeBundle(temp / "Applications" / "Quillory.app");
    }

    void makeBundle(const fs::path& bundlePath, platform::PlistDictionary info = {},
                    std::optional<platform::PlistValue> config = platform::PlistValue(platform::PlistDictionary{}),
                    const char* chromeText = chromeTemplate) {
        bundle = std::make_unique<sim::SimBundle>(sim::SimBundleContents{
            .bundlePath = bundlePath,
            .info = std::move(info),
            .config = std::move(config),
            .resources = {"chrome-native-messaging-host-config.json", "firefox-native-messaging-host-config.json"}});
        fs::create_directories(bundle->resourcesDir());
        if (chromeText) std::ofstream(bundle->resourcesDir() / "chrome-native-messaging-host-config.json") << chromeText;
        std::ofstream(bundle->resourcesDir() / "firefox-native-messaging-host-config.json") << firefoxTemplate;
    }
    NativeMessagingHostServices services() { return {files, *bundle, defaults, log}; }

    fs::path chromeManifest() const {
        return home / ".config" / "google-chrome" / "NativeMessagingHosts" / "com.quillory.quillory_native_messaging_host.json";
    }
    fs::path firefoxManifest() const {
        return home / ".mozilla" / "native-messaging-hosts" / "com.quillory.quillory_native_messaging_host.json";
    }
    static json::Object manifest(const fs::path& path) {
        auto parsed = json::parse(readText(path));
        EXPECT_TRUE(parsed && parsed->is_object()) << path << ": " << readText(path);
        return parsed && parsed->is_object() ? parsed->as_object() : json::Object{};
    }
    std::string hostPath() const { return bundle->resourcesDir().string() + "/host-dist/host/host"; }

    testing::TemporaryFolder temp;
    fs::path home = temp / "home";
    posix::PosixFileSystem files{*posix::knownFoldersFromEnvironment(
        [this](std::string_view name) {
            return name == "QUILLORY_HOME" ? std::optional<std::string>(home.string()) : std::nullopt;
        },
        temp.path())};
    std::unique_ptr<sim::SimBundle> bundle;
    sim::InMemoryUserDefaults defaults;
    testing::RecordingLog log;
};

TEST_F(NativeMessagingHostsTest, writesBothManifestsAndCreatesTheFolderOfAnInstalledBrowser) {
    makeBundle(bundle->bundlePath(), {{"QuilloryDefaultChromeExtensionID", chromeID},
                                      {"QuilloryDefaultFirefoxExtensionID", firefoxID}});
    installNativeMessagingHosts(services());

    auto chrome = manifest(chromeManifest());
    EXPECT_EQ(str(chrome.at("path")), hostPath());
    EXPECT_EQ(str(chrome.at("allowed_origins").as_array().at(0)), "chrome-extension://" + chromeID + "/");
    auto firefox = manifest(firefoxManifest());
    EXPECT_EQ(str(firefox.at("allowed_extensions").as_array().at(0)), firefoxID);

    // Chromium is not installed: its folder is not made, and the failed write is logged to the console too.
    EXPECT_FALSE(fs::exists(home / ".config" / "chromium"));
    ASSERT_EQ(log.snapshot().size(), 2u);
    EXPECT_EQ(log.snapshot()[0], "Couldn't write native messaging host config file to file://" + home.string() +
                                  "/.config/chromium/NativeMessagingHosts/com.quillory.quillory_native_messaging_host.json");
    EXPECT_TRUE(log.echoed("Couldn't write"));
    EXPECT_EQ(log.snapshot()[1], "notFound");

    // Chromium installed later gets its manifest at the next launch.
    fs::create_directories(home / ".config" / "chromium");
    installNativeMessagingHosts(services());
    EXPECT_EQ(str(manifest(home / ".config" / "chromium" / "NativeMessagingHosts" /
                           "com.quillory.quillory_native_messaging_host.json")
                      .at("path")),
              hostPath());
}

TEST_F(NativeMessagingHostsTest, userDefaultsWinOverConfigWhichWinsOverTheInformationList) {
    makeBundle(bundle->bundlePath(),
               {{"QuilloryDefaultChromeExtensionID", otherChromeID}, {"QuilloryDefaultFirefoxExtensionID", "{0}"}},
               platform::PlistValue(platform::PlistDictionary{{"ChromeExtensionID", otherChromeID},
                                                              {"FirefoxExtensionID", firefoxID}}));
    defaults.set("chromeExtensionID", chromeID);
    defaults.set("firefoxExtensionID", 12); // not a text: the next source counts
    installNativeMessagingHosts(services());
    EXPECT_EQ(str(manifest(chromeManifest()).at("allowed_origins").as_array().at(0)), "chrome-extension://" + chromeID + "/");
    EXPECT_EQ(str(manifest(firefoxManifest()).at("allowed_extensions").as_array().at(0)), firefoxID);
}

TEST_F(NativeMessagingHostsTest, anInvalidOrMissingIdWritesNoFileAndLogsOneLine) {
    for (const std::string& id : {std::string(R"(abcdefghijklmnop"bcdefghijklmnop)"), chromeID.substr(1)}) {
        const auto before = log.snapshot().size();
        writeNativeMessagingHostManifest(services(), id, B::chrome);
        EXPECT_FALSE(fs::exists(chromeManifest())) << id;
        ASSERT_EQ(log.snapshot().size(), before + 1) << id;
        EXPECT_EQ(log.snapshot().back(), "Invalid Chrome extension id") << id;
    }
    installNativeMessagingHosts(services()); // no id anywhere
    EXPECT_FALSE(fs::exists(firefoxManifest()));
    EXPECT_EQ(log.count("No Firefox extension id"), 1u);
}

TEST_F(NativeMessagingHostsTest, substitutedValuesStayValidJson) {
    makeBundle(temp / R"(Apps "quoted" \ back)" / "Quillory.app", {}, platform::PlistValue(platform::PlistDictionary{}),
               R"({"path": "<PATH>", "again": "<PATH>", "allowed_origins": ["chrome-extension://<EXTENSION_ID>/"]})");
    writeNativeMessagingHostManifest(services(), chromeID, B::chrome);
    auto chrome = manifest(chromeManifest());
    EXPECT_EQ(str(chrome.at("path")), hostPath());
    EXPECT_EQ(str(chrome.at("again")), hostPath());
    EXPECT_NE(hostPath().find('"'), std::string::npos);
}

TEST_F(NativeMessagingHostsTest, aMissingTemplateSkipsThatBrowser) {
    makeBundle(temp / "Other" / "Quillory.app", {}, platform::PlistValue(platform::PlistDictionary{}), nullptr);
    writeNativeMessagingHostManifest(services(), chromeID, B::chrome);
    EXPECT_FALSE(fs::exists(chromeManifest()));
    EXPECT_EQ(log.count("Couldn't read the Chrome native messaging host template"), 1u);
    writeNativeMessagingHostManifest(services(), firefoxID, B::firefox);
    EXPECT_TRUE(fs::exists(firefoxManifest()));
}

TEST(NativeMessagingHostIDs, chromeIdsAreLettersAToPAndFirefoxIdsAreMailLikeOrGuids) {
    const std::vector<std::tuple<B, std::string, bool>> cases{
        {B::chrome, chromeID, true},
        {B::chrome, "abcdefghijklmnopabcdefghijklmnoq", false},
        {B::chrome, "ABCDEFGHIJKLMNOPABCDEFGHIJKLMNOP", false},
        {B::chrome, chromeID + "a", false},
        {B::firefox, "quillory@example.org", true},
        {B::firefox, "a.b_c+d-e@x-y.z", true},
        {B::firefox, "{12345678-9abc-DEF0-1234-56789abcdef0}", true},
        {B::firefox, "{12345678-9abc-def0-1234-56789abcdef}", false},
        {B::firefox, "a@b@c", false},
        {B::firefox, "@example.org", false},
        {B::firefox, "a\"b@example.org", false},
        {B::firefox, "a@exa mple.org", false},
    };
    for (const auto& [browser, id, valid] : cases) EXPECT_EQ(isValidExtensionID(browser, id), valid) << id;
}

} // namespace
} // namespace quillory
