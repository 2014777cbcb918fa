#include "model/AccessibilityApp.h"

#include "core/ManualRunLoop.h"
#include "model/AccessibilityAppWorkspace.h"
#include "platform/Bundle.h"
#include "platform/Workspace.h"
#include "model/testing/RecordingLogTesting.h"

#include <boost/url/parse.hpp>

#include <gtest/gtest.h>

namespace quillory {
namespace {

using platform::ActivationPolicy;
using platform::RunningApp;

json::Value parsed(std::string_view text) { return *json::parse(text); }

TEST(AccessibilityApp, identityIsTheBundleIdentifier) {
    AccessibilityApp chrome{"Chrome", "com.google.Chrome"}, google{"Google Chrome", "com.google.Chrome"};
    EXPECT_EQ(chrome, google);
    EXPECT_EQ(google.userVisibleName(), "Chrome");
    EXPECT_EQ((AccessibilityApp{"SystemUIServer", "com.apple.systemuiserver"}).userVisibleName(), "the menu bar");
    auto apple = AccessibilityApp::appleMenuBar("com.quillory.Quillory");
    EXPECT_EQ(apple.bundleIdentifier, "com.quillory.AppleMenuBarFauxApp");
    EXPECT_EQ(apple.userVisibleName(), "the menu bar");
    EXPECT_NE(apple, AccessibilityApp::menuBar());
    EXPECT_EQ(AccessibilityApp::systemPreferences().bundleIdentifier, "com.apple.systempreferences");
}

TEST(AccessibilityApp, storedForm) {
    AccessibilityApp notes{"Notes", "com.example.notes"};
    EXPECT_EQ(json::serialize(notes.toJson()), R"({"localizedName":"Notes","bundleIdentifier":"com.example.notes"})");
    EXPECT_EQ(AccessibilityApp::fromJson(parsed(R"({"localizedName":"N","bundleIdentifier":"b","extra":[1]})")),
              (AccessibilityApp{"N", "b"}));
    for (auto bad : {R"({"localizedName":"N"})", R"({"localizedName":"N","bundleIdentifier":null})",
                     R"({"localizedName":1,"bundleIdentifier":"b"})", R"("b")"})
        EXPECT_FALSE(AccessibilityApp::fromJson(parsed(bad))) << bad;
}

class FakeWorkspace final : public platform::Workspace {
public:
    std::vector<RunningApp> running;
    std::optional<RunningApp> front;
    std::map<std::string, platform::Path, std::less<>> installed;
    std::vector<std::string> opened;
    std::function<void()> changed;

    std::vector<RunningApp> runningApplications() override { return running; }
    std::optional<RunningApp> frontmostApplication() override { return front; }
    bool activate(platform::Pid, bool) override { return true; }
    void hide(platform::Pid) override {}
    void unhide(platform::Pid) override {}
    std::optional<platform::Path> urlForApplication(std::string_view id) override {
        auto it = installed.find(id);
        if (it == installed.end()) return std::nullopt;
        return it->second;
    }
    void openApplication(const platform::Path&, std::vector<std::string>,
                         std::function<void(std::optional<RunningApp>)>) override {}
    bool openUrl(const platform::Url& url) override {
        opened.push_back(std::string(url.buffer()) + " default");
        return true;
    }
    bool openUrl(const platform::Url& url, const platform::Path& app) override {
        opened.push_back(std::string(url.buffer()) + " " + app.string());
        return true;
    }
    void revealInFileManager(std::vector<platform::Path>) override {}
    Subscription onDidLaunch(platform::AppFn) override { return {}; }
    Subscription onDidTerminate(platform::AppFn) override { return {}; }
    Subscription onDidActivate(platform::AppFn) override { return {}; }
    Subscription onRunningApplicationsChanged(std::function<void()> fn) override {
        changed = std::move(fn);
        return Subscription([this] { changed = nullptr; });
    }
    platform::DockPreferences dockPreferences() override { return {}; }
};

class FakeBundle final : public platform::Bundle {
public:
    std::string bundleIdentifier() const override { return "com.quillory.Quillory"; }
    platform::Path bundlePath() const override { return {}; }
    platform::Path resourcesDir() const override { return {}; }
    std::optional<platform::Path> resource(std::string_view, std::string_view) const override { return {}; }
    std::optional<std::string> infoString(std::string_view) const override { return {}; }
    std::optional<platform::PlistValue> config() const override { return {}; }
    std::optional<std::string> bundleIdentifierOfBundle(const platform::Path& path) const override {
        if (path == "/Applications/Notes.app") return "com.example.notes";
        return std::nullopt;
    }
};

class AccessibilityAppWorkspaceTest : public ::testing::Test {
protected:
    static RunningApp app(std::optional<std::string> name, std::optional<std::string> id,
                          ActivationPolicy policy = ActivationPolicy::regular) {
        return RunningApp{1, std::move(id), std::move(name), std::nullopt, policy, false};
    }
    ManualRunLoop loop;
    FakeWorkspace workspace;
    FakeBundle bundle;
    testing::RecordingLog log;
    AccessibilityAppWorkspace apps{workspace, bundle, log, loop};
};

TEST_F(AccessibilityAppWorkspaceTest, runningAppsKeepsRegularNamedAppsSortedByVisibleName) {
    workspace.running = {
        app("zebra", "z.lower"),       app("Google Chrome", "com.google.Chrome"),
        app("Agent", "a.agent", ActivationPolicy::accessory),
        app(std::nullopt, "no.name"),  app("Zebra", "z.upper"),
        app("Notes", std::nullopt),    app("Dup", "dup.first"),
        app("Dup", "dup.second"),
    };
    auto listed = apps.runningApps();
    std::vector<std::string> ids;
    for (const auto& a : listed) ids.push_back(a.bundleIdentifier);
    EXPECT_EQ(ids, (std::vector<std::string>{"com.google.Chrome", "dup.first", "dup.second", "z.upper", "z.lower"}));
    EXPECT_EQ(listed[0].localizedName, "Google Chrome");
}

TEST_F(AccessibilityAppWorkspaceTest, frontmostNeedsBothTexts) {
    EXPECT_EQ(apps.frontmost(), std::nullopt);
    workspace.front = app("Notes", std::nullopt);
    EXPECT_EQ(apps.frontmost(), std::nullopt);
    workspace.front = app("Notes", "com.example.notes");
    EXPECT_EQ(apps.frontmost(), (AccessibilityApp{"Notes", "com.example.notes"}));
}

TEST_F(AccessibilityAppWorkspaceTest, openURLLogsThenFallsBackToTheDefaultHandler) {
    workspace.installed["com.example.notes"] = "/Applications/Notes.app";
    auto url = *boost::urls::parse_uri("https://example.com/a");
    apps.openURL(url, "com.example.notes");
    apps.openURL(url, "com.example.missing");
    EXPECT_EQ(workspace.opened, (std::vector<std::string>{"https://example.com/a /Applications/Notes.app",
                                                          "https://example.com/a default"}));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1],
              "AccessibilityApp#openURL NSWorkspace.shared.urlForApplication(withBundleIdentifier:) com.example.missing");
    EXPECT_FALSE(log.echoes[1]);
}

TEST_F(AccessibilityAppWorkspaceTest, runningAppsChangedSendsOnTheMainQueueFromFirstUse) {
    EXPECT_FALSE(workspace.changed);
    int sent = 0;
    auto sub = apps.runningAppsChanged().subscribe([&] { ++sent; });
    ASSERT_TRUE(workspace.changed);
    workspace.changed();
    workspace.changed();
    EXPECT_EQ(sent, 0);
    loop.runUntilIdle();
    EXPECT_EQ(sent, 2);
    EXPECT_EQ(apps.bundleIdentifier("/Applications/Notes.app"), "com.example.notes");
    EXPECT_EQ(apps.bundleIdentifier("/tmp/empty"), std::nullopt);
}

} // namespace
} // namespace quillory
