#include "app/AppIconCache.h"

#include "model/AccessibilityAppWorkspace.h"
#include "platform/posix/BeastHttpClient.h"
#include "platform/posix/testing/LoopbackServerTesting.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/testing/TemporaryFolderTesting.h"
#include "platform/sim/PngCodec.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimHttpClient.h"
#include "model/testing/RecordingLogTesting.h"

#include <boost/url/parse.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace quillory {
namespace {

using namespace std::chrono_literals;
using platform::Path;

platform::Url url(std::string_view text) { return platform::Url(*boost::urls::parse_uri_reference(text)); }

constexpr std::string_view listing = "Listing app icon cache directory contents";
constexpr std::string_view copyLine = "AppIconCache#copyIconForApp NSWorkspace.shared.urlForApplication(withBundleIdentifier:) ";

std::string pngOf(Rgba colour) {
    const auto bytes = *sim::encodePng(Image::filled(16, 16, colour));
    return std::string(bytes.begin(), bytes.end());
}

struct IconCache : ::testing::Test {
    sim::SimDesktop desk;
    sim::SimHttpClient http{desk.loop(), desk.files()};
    testing::RecordingLog log;
    AppIconCache cache{{desk.files(), desk.workspace(), desk.images(), http, desk.loop(), log}};
    std::vector<std::string> announced;
    Subscription heard = cache.iconAvailableSubject.subscribe([this](const std::string& key) { announced.push_back(key); });

    IconCache() {
        desk.installApp({.bundleId = "com.apple.finder", .name = "Finder", .bundlePath = Path("/sim/Finder.app")});
        desk.installApp({.bundleId = "com.example.Notes", .name = "Notes", .bundlePath = Path("/sim/Notes.app")});
        cache.createFolders();
    }
    std::vector<std::string> files(const Path& folder) {
        auto names = desk.files().list(folder).value_or(std::vector<std::string>{});
        std::ranges::sort(names);
        return names;
    }
    Image read(const Path& file) { return *sim::decodePng(*desk.files().read(file)); }
};

TEST_F(IconCache, theDockAndTheMenusShowTheFileManagersIcon) {
    EXPECT_EQ(cache.baseFolder(), desk.files().knownFolder(platform::KnownFolder::appCache) / "app-icons");
    cache.cacheIcon("com.apple.dock");
    desk.loop().runUntilIdle();
    const auto finder = cache.appsFolder() / "com.apple.finder.png";
    EXPECT_EQ(files(cache.appsFolder()), std::vector<std::string>{"com.apple.finder.png"});
    EXPECT_EQ(read(finder), *sim::SimImages::iconImage("/sim/Finder.app").resized(64, 64));
    EXPECT_EQ(announced, std::vector<std::string>{"com.apple.finder"});
    for (const auto& id : cache.iconExceptionBundleIDs()) EXPECT_EQ(cache.iconFileURL(id, false), finder) << id;
}

TEST_F(IconCache, aMissIsCachedForTheNextLookUpAndAFreshIconIsLeftAloneForADay) {
    EXPECT_EQ(cache.iconFileURL("com.example.Notes", true), std::nullopt);
    desk.loop().runUntilIdle();
    const auto notes = cache.appsFolder() / "com.example.Notes.png";
    EXPECT_EQ(cache.iconFileURL("com.example.Notes", true), notes);
    EXPECT_EQ(announced, std::vector<std::string>{"com.example.Notes"});
    EXPECT_EQ(log.without(listing), std::vector<std::string>{std::string(copyLine) + "com.example.Notes"});

    log.lines.clear();
    cache.cacheIcon("com.example.Notes");
    desk.loop().runUntilIdle();
    EXPECT_EQ(log.lines, std::vector<std::string>{std::string(listing)});  // fresh: looked at, not fetched
    EXPECT_EQ(announced.size(), 1u);

    desk.loop().setWallTime(desk.loop().wallNow() + 86401s);
    cache.cacheIcon("com.example.Notes");
    desk.loop().runUntilIdle();
    EXPECT_EQ(announced.size(), 2u);

    // An application nobody installed: asked for, nothing written, nothing announced.
    log.lines.clear();
    cache.cacheIcon("com.example.Gone");
    desk.loop().runUntilIdle();
    EXPECT_EQ(log.without(listing), std::vector<std::string>{std::string(copyLine) + "com.example.Gone"});
    EXPECT_EQ(files(cache.appsFolder()), std::vector<std::string>{"com.example.Notes.png"});
    EXPECT_EQ(announced.size(), 2u);
}

TEST_F(IconCache, filesMatchByTheirNameUpToTheLastDot) {
    ASSERT_TRUE(desk.files().write(cache.appsFolder() / "com.example.Mail.icns", platform::Bytes{1}));
    ASSERT_TRUE(desk.files().write(cache.appsFolder() / "com.example.Maps", platform::Bytes{1}));
    EXPECT_EQ(cache.iconFileURL("com.example.Mail", false), cache.appsFolder() / "com.example.Mail.icns");
    EXPECT_EQ(cache.iconFileURL("com.example.Maps", false), std::nullopt);  // its key is "com.example"
    EXPECT_EQ(AppIconCache::keyOf("a.b.png"), "a.b");
    EXPECT_EQ(AppIconCache::keyOf("plain"), "plain");
}

TEST_F(IconCache, namesFromOutsideThatAreNoSingleFileNameReadAndWriteNothing) {
    for (const char* id : {"../../x", "a/b", ".hidden", "a..b", "", "sp ace"}) {
        log.lines.clear();
        cache.cacheIcon(id);
        EXPECT_EQ(cache.iconFileURL(id, true), std::nullopt) << id;
        EXPECT_EQ(log.lines.size(), 2u) << id;  // one refusal each, no listing
    }
    for (const char* domain : {"a/../b", "..", "a..b", "-x/y", "a b.com", ""}) {
        cache.cacheFavicon(domain, url("https://a.example/favicon.ico"));
        EXPECT_EQ(cache.favicon(domain), std::nullopt) << domain;
    }
    desk.loop().runUntilIdle();
    EXPECT_TRUE(http.calls().empty());
    EXPECT_TRUE(files(cache.appsFolder()).empty());
    EXPECT_TRUE(files(cache.websitesFolder()).empty());
    EXPECT_FALSE(desk.files().exists(cache.baseFolder().parent_path().parent_path() / "x.png"));
    EXPECT_TRUE(announced.empty());

    EXPECT_EQ(AppIconCache::usableDomain("Example.COM"), "example.com");
    EXPECT_EQ(AppIconCache::usableDomain(std::string(64, 'a') + ".com"), std::nullopt);
    EXPECT_EQ(AppIconCache::faviconExtension(url("https://a/x/icon.PNG?v=2")), "png");
    EXPECT_EQ(AppIconCache::faviconExtension(url("https://a/x/icon.php")), "img");
    EXPECT_EQ(AppIconCache::faviconExtension(url("https://a/x/icon")), "img");
}

TEST_F(IconCache, aFaviconIsKeptOnlyWhenItArrivedWholeAndReplacesItsTwin) {
    const auto ico = pngOf({200, 0, 0, 255});
    http.answer("https://d.example/favicon.ico", {.status = 200, .body = ico});
    cache.cacheFavicon("d.example", url("https://d.example/favicon.ico"));
    desk.loop().runUntilIdle();
    EXPECT_EQ(files(cache.websitesFolder()), std::vector<std::string>{"d.example.ico"});
    EXPECT_EQ(announced, std::vector<std::string>{"d.example"});
    EXPECT_EQ(cache.favicon("d.example"), Image::filled(16, 16, {200, 0, 0, 255}));

    // Stale, and the page is gone: the error page does not replace the icon.
    desk.loop().setWallTime(desk.loop().wallNow() + 86401s);
    http.answer("https://d.example/favicon.ico", {.status = 404, .body = "<html>Not found</html>"});
    cache.cacheFavicon("d.example", url("https://d.example/favicon.ico"));
    desk.loop().runUntilIdle();
    EXPECT_EQ(*desk.files().read(cache.websitesFolder() / "d.example.ico"), platform::Bytes(ico.begin(), ico.end()));
    EXPECT_EQ(announced.size(), 1u);

    http.answer("https://d.example/big.png", {.status = 200, .body = std::string(AppIconCache::maxFaviconBytes + 1, 'x')});
    cache.cacheFavicon("d.example", url("https://d.example/big.png"));
    desk.loop().runUntilIdle();
    EXPECT_EQ(files(cache.websitesFolder()), std::vector<std::string>{"d.example.ico"});

    http.answer("https://d.example/new.png", {.status = 200, .body = pngOf({0, 200, 0, 255})});
    cache.cacheFavicon("d.example", url("https://d.example/new.png"));
    desk.loop().runUntilIdle();
    EXPECT_EQ(files(cache.websitesFolder()), std::vector<std::string>{"d.example.png"});
    EXPECT_EQ(cache.favicon("d.example"), Image::filled(16, 16, {0, 200, 0, 255}));

    // Fresh now: not asked for again.
    const auto calls = http.calls().size();
    cache.cacheFavicon("d.example", url("https://d.example/new.png"));
    EXPECT_EQ(http.calls().size(), calls);
}

TEST_F(IconCache, svgFaviconsAreRenderedDataFaviconsStoredAtOnceAndOthersIgnored) {
    http.answer("https://s.example/icon.svg", {.status = 200, .body = "<svg xmlns='http://www.w3.org/2000/svg'/>"});
    cache.cacheFavicon("s.example", url("https://s.example/icon.svg"));
    desk.loop().runUntilIdle();
    EXPECT_EQ(files(cache.websitesFolder()), std::vector<std::string>{"s.example.png"});  // the download is gone
    EXPECT_EQ(cache.favicon("s.example"), sim::SimImages::svgImage());
    EXPECT_EQ(announced, std::vector<std::string>{"s.example"});

    const auto png = pngOf({1, 2, 3, 255});
    std::string base64;
    {
        static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::uint32_t buffer = 0;
        int bits = 0;
        for (unsigned char c : png) {
            buffer = (buffer << 8) | c;
            bits += 8;
            while (bits >= 6) base64 += digits[(buffer >> (bits -= 6)) & 63];
        }
        if (bits) base64 += digits[(buffer << (6 - bits)) & 63];
        while (base64.size() % 4) base64 += '=';
    }
    cache.cacheFavicon("inline.example", url("data:image/png;base64," + base64));
    EXPECT_EQ(cache.favicon("inline.example"), Image::filled(16, 16, {1, 2, 3, 255}));  // before any loop turn
    cache.cacheFavicon("empty.example", platform::Url());
    cache.cacheFavicon("ftp.example", url("ftp://ftp.example/favicon.ico"));
    desk.loop().runUntilIdle();
    EXPECT_EQ(announced, std::vector<std::string>{"s.example"});
    EXPECT_EQ(files(cache.websitesFolder()), (std::vector<std::string>{"inline.example.png", "s.example.png"}));
    EXPECT_EQ(http.calls().size(), 1u);

    EXPECT_EQ(dataURLContents("data:image/svg+xml,%3Csvg%2F%3E", 100), (platform::Bytes{'<', 's', 'v', 'g', '/', '>'}));
    EXPECT_EQ(dataURLContents("data:image/png,%3", 100), std::nullopt);
    EXPECT_EQ(dataURLContents("data:image/png;base64,AAAA", 2), std::nullopt);  // 3 bytes
}

TEST_F(IconCache, startCachesTheRunningApplicationsAndAgainWhenTheyChange) {
    desk.installApp({.bundleId = "com.example.Mail", .name = "Mail", .bundlePath = Path("/sim/Mail.app"), .running = true});
    AccessibilityAppWorkspace applications(desk.workspace(), desk.bundle(), log, desk.loop());
    AppIconCache started{{desk.files(), desk.workspace(), desk.images(), http, desk.loop(), log, &applications}};
    started.start();
    desk.loop().runUntilIdle();
    EXPECT_EQ(files(cache.appsFolder()), std::vector<std::string>{"com.example.Mail.png"});
    desk.workspace().openApplication("/sim/Notes.app", {}, [](std::optional<platform::RunningApp>) {});
    desk.loop().runUntilIdle();
    EXPECT_EQ(files(cache.appsFolder()), (std::vector<std::string>{"com.example.Mail.png", "com.example.Notes.png"}));
}

TEST_F(IconCache, aFolderThatCannotBeWrittenLeavesTheCacheEmpty) {
    ASSERT_TRUE(desk.files().removeAll(cache.baseFolder()));
    ASSERT_TRUE(desk.files().write(cache.baseFolder(), platform::Bytes{1}));  // a file where the folder belongs
    cache.createFolders();
    cache.cacheIcon("com.example.Notes");
    desk.loop().runUntilIdle();
    EXPECT_EQ(cache.iconFileURL("com.example.Notes", false), std::nullopt);
    // The icon was found, so it is announced, although no file could hold it.
    EXPECT_EQ(announced, std::vector<std::string>{"com.example.Notes"});
}

// The real client against a loopback server: the favicon lands in the cache, a 404 leaves it.
TEST(IconCacheOverHttp, downloadsAFaviconFromALoopbackServer) {
    sim::SimDesktop desk;
    testing::TemporaryFolder home;
    posix::PosixFileSystem files{platform::KnownFolders::underHome(home.path())};
    posix::SignallingQueue main{desk.loop()};
    posix::LoopbackTestServer server;
    posix::BeastHttpClient http{main};
    testing::RecordingLog log;
    AppIconCache cache{{files, desk.workspace(), desk.images(), http, desk.loop(), log}};
    cache.createFolders();
    // The files carry real modification times.
    desk.loop().setWallTime(std::chrono::system_clock::now());

    const auto png = pngOf({9, 9, 9, 255});
    server.answer("/favicon.ico", {.status = 200, .body = png});
    server.answer("/gone.ico", {.status = 404, .body = "<html>gone</html>"});
    cache.cacheFavicon("localhost", url(server.url("/favicon.ico")));
    ASSERT_TRUE(main.waitForPosts(1));
    desk.loop().runUntilIdle();
    EXPECT_EQ(cache.favicon("localhost"), Image::filled(16, 16, {9, 9, 9, 255}));

    desk.loop().setWallTime(desk.loop().wallNow() + 86401s);
    cache.cacheFavicon("localhost", url(server.url("/gone.ico")));
    ASSERT_TRUE(main.waitForPosts(2));
    desk.loop().runUntilIdle();
    EXPECT_EQ(files.list(cache.websitesFolder()).value(), std::vector<std::string>{"localhost.ico"});
    EXPECT_EQ(cache.favicon("localhost"), Image::filled(16, 16, {9, 9, 9, 255}));
}

} // namespace
} // namespace quillory
