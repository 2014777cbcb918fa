#include "browser/SupportedBrowsers.h"

#include "browser/testing/BrowserTesting.h"
#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using B = ExtensionSupportedBrowser;

sim::SimDesktop desktop(bool chromeRunning, bool firefoxRunning, const char* frontmost) {
    std::string text = R"({"apps": [
        {"bundleId": "com.example.notes", "name": "Notes", "running": true, "pid": 501},
        {"bundleId": "com.google.Chrome", "name": "Google Chrome", "running": )" +
                       std::string(chromeRunning ? "true" : "false") + R"(, "pid": 502},
        {"bundleId": "org.mozilla.firefox", "name": "Firefox", "running": )" +
                       std::string(firefoxRunning ? "true" : "false") + R"(, "pid": 503}],
        "frontmost": ")" + frontmost + R"("})";
    auto made = sim::SimDesktop::fromJson(text);
    EXPECT_TRUE(made) << text;
    return std::move(*made);
}

TEST(SupportedBrowsers, tableOfBothBrowsers) {
    EXPECT_EQ(namesAndBundleIdentifiers(), (std::vector<std::pair<std::string, std::string>>{
                                               {"Chrome", "com.google.Chrome"}, {"Firefox", "org.mozilla.firefox"}}));
    EXPECT_EQ(portFileName(B::chrome), "chrome-extension-port");
    EXPECT_EQ(portFileName(B::firefox), "firefox-extension-port");
    EXPECT_FALSE(extensionSupportedBrowserFromRawValue("Chrome"));
}

TEST(SupportedBrowsers, currentIsTheFrontmostAvailableBrowserElseTheFallback) {
    struct Case {
        const char* what;
        bool chromeRunning, firefoxRunning;
        const char* frontmost;
        std::set<B> available;
        std::optional<B> lastActive;
        B expected;
    };
    const Case cases[] = {
        {"frontmost and available", true, true, "org.mozilla.firefox", {B::chrome, B::firefox}, B::chrome, B::firefox},
        {"frontmost but not available", true, true, "org.mozilla.firefox", {B::chrome}, std::nullopt, B::chrome},
        {"last active wins the fallback", true, true, "com.example.notes", {B::chrome}, B::firefox, B::firefox},
        {"a running available browser", false, true, "com.example.notes", {B::chrome, B::firefox}, std::nullopt,
         B::firefox},
        {"available but not running", false, false, "com.example.notes", {B::firefox}, std::nullopt, B::chrome},
        {"nothing at all", false, false, "com.example.notes", {}, std::nullopt, B::chrome},
    };
    for (const auto& c : cases) {
        auto desk = desktop(c.chromeRunning, c.firefoxRunning, c.frontmost);
        EXPECT_EQ(current(c.lastActive, c.available, desk.workspace()), c.expected) << c.what;
    }
    EXPECT_FALSE(matching({B::chrome}, platform::RunningApp{.pid = 9}));
}

TEST(SupportedBrowsers, portFilesAreTrimmedAndParsed) {
    for (const char* good : {"6409", "6409\n", " 6409 ", "\t6409\r\n"}) EXPECT_EQ(parsePortText(good), 6409) << good;
    for (const char* bad : {"80@example.org/", "0", "65536", "", "64 09", "-1", "+80", "0x10", "99999999999"})
        EXPECT_FALSE(parsePortText(bad)) << bad;
    EXPECT_EQ(parsePortText("1"), 1);
    EXPECT_EQ(parsePortText("65535"), 65535);
}

TEST(SupportedBrowsers, portReaderLogsEachBadContentOnceAndMissingFilesNever) {
    sim::SimDesktop desk;
    testing::RecordingLog log;
    ExtensionPortReader reader(desk.files(), desk.bundle(), log);
    EXPECT_FALSE(reader.extensionPort(B::chrome));
    const auto path = reader.portFilePath(B::chrome);
    EXPECT_EQ(path, desk.files().knownFolder(platform::KnownFolder::applicationSupport) / "com.quillory.Quillory" /
                        "chrome-extension-port");
    const auto write = [&](std::string_view text) {
        ASSERT_TRUE(desk.files().createDirectories(path.parent_path()));
        ASSERT_TRUE(desk.files().write(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
    };
    write("6409\n");
    EXPECT_EQ(reader.extensionPort(B::chrome), 6409);
    write("80@example.org/");
    EXPECT_FALSE(reader.extensionPort(B::chrome));
    EXPECT_FALSE(reader.extensionPort(B::chrome));
    write("0");
    EXPECT_FALSE(reader.extensionPort(B::chrome));
    EXPECT_FALSE(reader.extensionPort(B::firefox));
    EXPECT_EQ(log.snapshot(), (std::vector<std::string>(2, "Invalid port file for Chrome")));
}

} // namespace
} // namespace quillory
