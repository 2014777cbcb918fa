#include "launcher/AppDelegate.h"

#include <gtest/gtest.h>

#include <map>

namespace quillory::launcher {
namespace {

// The session as the launcher sees it; `events` keeps the order of what it did.
class FakeSystem final : public LauncherSystem {
public:
    std::vector<std::string> ownedNames;
    std::optional<std::filesystem::path> executable = "/usr/local/bin/QuilloryAutoLauncher";
    std::vector<std::string> events;
    std::vector<std::vector<std::string>> started;
    std::map<std::string, std::vector<std::function<void(std::string_view)>>> observers;
    int terminations = 0;

    bool isNameOwned(const std::string& name) override {
        return std::find(ownedNames.begin(), ownedNames.end(), name) != ownedNames.end();
    }
    bool ownName(const std::string& name) override {
        events.push_back("own " + name);
        if (isNameOwned(name)) return false;
        ownedNames.push_back(name);
        return true;
    }
    void observeNotification(const std::string& name, std::function<void(std::string_view)> fn) override {
        events.push_back("observe " + name);
        observers[name].push_back(std::move(fn));
    }
    std::optional<std::filesystem::path> ownExecutable() override { return executable; }
    bool startProcess(const std::vector<std::string>& argv) override {
        events.push_back("start");
        started.push_back(argv);
        return true;
    }
    void terminate() override { ++terminations; }

    void post(const std::string& name, std::string_view object) {
        for (auto& fn : observers[name]) fn(object);
    }
};

TEST(AppDelegate, quitsAtOnceWhenQuilloryAlreadyRuns) {
    FakeSystem system;
    system.ownedNames = {"com.quillory.Quillory"};
    AppDelegate(system).applicationDidFinishLaunching();
    EXPECT_EQ(system.terminations, 1);
    EXPECT_TRUE(system.events.empty()); // no observer, no name, nothing started
}

TEST(AppDelegate, startsQuilloryBesideItselfAfterListeningAndHoldingItsName) {
    FakeSystem system;
    system.executable = "/opt/my apps/bin/QuilloryAutoLauncher";
    AppDelegate(system).applicationDidFinishLaunching();
    EXPECT_EQ(system.events,
              (std::vector<std::string>{"observe killQuilloryAutoLauncher", "own com.quillory.QuilloryAutoLauncher", "start"}));
    ASSERT_EQ(system.started.size(), 1u);
    // One word per argument: a space in the path is no separator.
    EXPECT_EQ(system.started[0], (std::vector<std::string>{"/opt/my apps/bin/Quillory", "isAutoLaunched"}));
    EXPECT_EQ(system.terminations, 0);
}

TEST(AppDelegate, quitsOnlyOnTheNotificationWhoseObjectIsQuillory) {
    FakeSystem system;
    AppDelegate delegate(system);
    delegate.applicationDidFinishLaunching();
    system.post("killQuilloryAutoLauncher", "some.other.app");
    system.post("killQuilloryAutoLauncher", "");
    system.post("killQuilloryAutoLauncher", "com.quillory.Quillory.extra");
    EXPECT_EQ(system.terminations, 0);
    system.post("killQuilloryAutoLauncher", "com.quillory.Quillory");
    EXPECT_EQ(system.terminations, 1);
}

TEST(AppDelegate, startsNothingWhenItCannotFindQuilloryOrAnotherLauncherWaits) {
    for (bool executableKnown : {false, true}) {
        FakeSystem system;
        if (executableKnown)
            system.ownedNames = {"com.quillory.QuilloryAutoLauncher"};
        else
            system.executable.reset();
        AppDelegate(system).applicationDidFinishLaunching();
        EXPECT_TRUE(system.started.empty()) << executableKnown;
        EXPECT_EQ(system.terminations, 1) << executableKnown;
    }
}

TEST(AppDelegate, findsQuilloryInTheLaunchersFolder) {
    EXPECT_EQ(mainApplicationBeside("/usr/bin/QuilloryAutoLauncher"), std::filesystem::path("/usr/bin/Quillory"));
    EXPECT_EQ(mainApplicationBeside("/QuilloryAutoLauncher"), std::filesystem::path("/Quillory"));
    EXPECT_EQ(mainApplicationBeside("QuilloryAutoLauncher"), std::nullopt);
    EXPECT_EQ(mainApplicationBeside("/usr/bin/"), std::nullopt);
}

} // namespace
} // namespace quillory::launcher
