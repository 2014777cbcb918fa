#include "platform/sim/testing/SimTesting.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillory::sim {
namespace {

using namespace std::chrono_literals;
using platform::AXElement;
using testing::as;

TEST(DesktopFixture, loadsAppsWindowsTreeAndPasteboard) {
    auto desk = testing::fixtureDesktop("notes-frontmost.json");
    auto notes = desk.app("com.example.notes");
    EXPECT_EQ(notes.pid(), 501);
    EXPECT_TRUE(notes.isFrontmost());
    EXPECT_FALSE(desk.app("com.google.Chrome").isRunning());

    auto windows = desk.windowList().onScreenWindows();
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->size(), 1u);
    EXPECT_EQ(windows->front(), (platform::WindowInfo{12, 501, {{200, 100}, {800, 600}}, "Notes", 0}));

    auto& ax = desk.accessibility();
    auto window = as<AXElement>(ax.attribute(notes.element(), "AXFocusedWindow"));
    auto children = as<std::vector<AXElement>>(ax.attribute(window, "AXChildren"));
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(as<std::string>(ax.attribute(children[0], "AXTitle")), "Save");
    EXPECT_EQ(as<Rect>(ax.attribute(children[1], "AXFrame")), (Rect{{220, 140}, {300, 24}}));
    EXPECT_EQ(as<AXElement>(ax.attribute(children[1], "AXParent")), window);
    EXPECT_EQ(ax.actionNames(children[0]), (std::vector<std::string>{"AXPress"}));

    EXPECT_EQ(desk.pasteboard().string(), "hello");
    EXPECT_EQ(desk.screens().screens().front().visibleFrame, (Rect{{0, 0}, {1440, 875}}));
    EXPECT_EQ(desk.defaults().object("hasBeenLaunchedBefore-2"), platform::PlistValue(true));
    EXPECT_TRUE(desk.defaults().writes().empty());
    auto which = desk.processes().run({"which", "shortcuts"});
    ASSERT_TRUE(which);
    EXPECT_EQ(which->exitStatus, 1);
    EXPECT_EQ(desk.bundle().bundleIdentifierOfBundle("/Applications/Notes.app"), "com.example.notes");
}

TEST(DesktopFixture, emptyDocumentIsTheDefaultDesktop) {
    auto desk = SimDesktop::fromJson("{}");
    ASSERT_TRUE(desk);
    EXPECT_EQ(desk->screens().screens(), (std::vector<platform::ScreenInfo>{{{{0, 0}, {1440, 900}}, {{0, 0}, {1440, 875}}}}));
    EXPECT_TRUE(desk->workspace().runningApplications().empty());
    EXPECT_EQ(desk->keyboardLayout().layoutName(), "us-ansi");
}

TEST(DesktopFixture, defaultsPastTheSignedRangeSaturate) {
    auto desk = SimDesktop::fromJson(R"({"defaults": {"nextTipIndex": 18446744073709551615}})");
    ASSERT_TRUE(desk);
    EXPECT_EQ(desk->defaults().object("nextTipIndex"), platform::PlistValue(std::numeric_limits<std::int64_t>::max()));
}

TEST(DesktopFixture, rejectsWhatItDoesNotKnowAndNamesWhere) {
    struct Case {
        const char* json;
        const char* path;
    };
    const Case cases[] = {
        {R"({"colour": 1})", "colour"},
        {R"({"apps": [{"bundleId": "a", "windows": [{"frame": [[0,0],[1]]}]}]})", "apps[0].windows[0].frame"},
        {R"({"apps": [{"bundleId": "a", "windows": [{"ax": {"children": [{"rol": "AXButton"}]}}]}]})",
         "apps[0].windows[0].ax.children[0].rol"},
        {R"({"apps": [{"bundleId": "a", "windows": [{"ax": {"AXParent": {"ref": "nowhere"}}}]}]})",
         "apps[0].windows[0].ax.AXParent.ref"},
        {R"({"keyboardLayout": "dvorak"})", "keyboardLayout"},
        {R"({"apps": [{"bundleId": "a"}], "frontmost": "a"})", "frontmost"},
        {R"({"apps": [{"bundleId": "a", "policy": "sometimes"}]})", "apps[0].policy"},
        {R"({"apps": [{"bundleId": "a", "windows": [{"ax": {"fail": {"AXTitle": "oops"}}}]}]})", "apps[0].windows[0].ax.fail.AXTitle"},
    };
    for (auto& c : cases) {
        auto desk = SimDesktop::fromJson(c.json);
        ASSERT_FALSE(desk) << c.json;
        EXPECT_EQ(desk.error().path, c.path) << desk.error().describe();
    }
    EXPECT_FALSE(SimDesktop::fromJson("{not json"));
    EXPECT_FALSE(SimDesktop::fromFile("/no/such/fixture.json"));
}

TEST(DesktopFixture, referencesBuildCyclesThatBoundedWalksReport) {
    auto desk = SimDesktop::fromJson(R"({"apps": [{"bundleId": "com.example.loop", "running": true, "windows": [{"ax": {"children": [
        {"id": "a", "role": "AXGroup", "AXParent": {"ref": "b"}, "AXChildren": [{"ref": "a"}]},
        {"id": "b", "role": "AXGroup", "AXParent": {"ref": "a"}}]}}]}]})");
    ASSERT_TRUE(desk) << desk.error().describe();
    auto& ax = desk->accessibility();
    auto window = as<AXElement>(ax.attribute(desk->app("com.example.loop").element(), "AXFocusedWindow"));
    auto a = as<std::vector<AXElement>>(ax.attribute(window, "AXChildren")).at(0);
    EXPECT_EQ(as<std::vector<AXElement>>(ax.attribute(a, "AXChildren")), std::vector<AXElement>{a});

    auto chain = platform::parentChain(ax, a);
    EXPECT_TRUE(chain.cycle);
    EXPECT_EQ(chain.elements.size(), 2u);

    // A long but finite chain stops at the limit instead.
    auto longChain = platform::parentChain(ax, a, 1);
    EXPECT_TRUE(longChain.truncated);
    EXPECT_EQ(longChain.elements.size(), 1u);
}

TEST(DesktopFixture, zOrderFollowsListingWithFrontmostAppFirstAndDockFromFixture) {
    auto desk = testing::fixtureDesktop("two-apps-overlapping.json");
    auto windows = desk.windowList().onScreenWindows();
    ASSERT_TRUE(windows);
    std::vector<std::int64_t> numbers;
    for (auto& w : *windows) numbers.push_back(w.number);
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{20, 30})); // 21 is minimized

    EXPECT_EQ(desk.workspace().dockPreferences().autohide, platform::PlistValue(true));
    auto& ax = desk.accessibility();
    auto dock = desk.app("com.apple.dock");
    auto list = as<std::vector<AXElement>>(ax.attribute(dock.element(), "AXChildren")).at(0);
    EXPECT_EQ(as<Rect>(ax.attribute(list, "AXFrame")), (Rect{{0, 300}, {60, 300}}));
}

} // namespace
} // namespace quillory::sim
