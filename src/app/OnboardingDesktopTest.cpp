// A first launch on a desktop where assistive technologies are still off: the onboarding window, walked by a
// person with the mouse and the keyboard from its welcome to "Open Quillory".

#include <gtest/gtest.h>

// Before anything that pulls in Xlib, whose macros clash with Asio's names.
#include "platform/posix/testing/LoopbackTlsServerTesting.h"

#include "app/testing/ProgramDesktopTesting.h"

#include <algorithm>
#include <fstream>

namespace quillory::x11 {
namespace {

using namespace std::chrono_literals;
using quillory::testing::QuilloryProcess;
using testing::pumpUntil;
using testing::SessionBus;
using testing::programName;

std::optional<bool> accessibilityEnabled(SessionBus& bus) {
    GVariant* reply = bus.call("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"));
    if (!reply) return std::nullopt;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const bool enabled = g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return enabled;
}

bool switchAccessibility(SessionBus& bus, bool on) {
    GVariant* reply = bus.call("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                               g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(on)));
    if (!reply) return false;
    g_variant_unref(reply);
    return true;
}

class OnboardingDesktop : public testing::ProgramDesktopTest {
protected:
    void TearDown() override {
        ::unsetenv("QUILLORY_RESOURCES");
        ::unsetenv("SSL_CERT_FILE");
        ProgramDesktopTest::TearDown();
    }

    // The program's bundle with its web service moved to `base`: every resource linked, Config.plist rewritten.
    void useWebService(const std::string& base) {
        namespace fs = std::filesystem;
        const fs::path source = fs::path(QUILLORY_SOURCE_DIR) / "resources" / "Quillory.app";
        const fs::path bundle = home / "bundle" / "Quillory.app";
        fs::create_directories(bundle / "Contents" / "Resources");
        fs::create_symlink(source / "Contents" / "Info.plist", bundle / "Contents" / "Info.plist");
        for (const auto& entry : fs::directory_iterator(source / "Contents" / "Resources"))
            if (entry.path().filename() != "Config.plist")
                fs::create_symlink(entry.path(), bundle / "Contents" / "Resources" / entry.path().filename());
        std::string config = quillory::testing::fileText(source / "Contents" / "Resources" / "Config.plist");
        const std::string empty = "<key>RailsAppBase</key>\n\t<string></string>";
        ASSERT_NE(config.find(empty), std::string::npos) << "Config.plist changed its form";
        config.replace(config.find(empty), empty.size(), "<key>RailsAppBase</key>\n\t<string>" + base + "</string>");
        std::ofstream(bundle / "Contents" / "Resources" / "Config.plist") << config;
        ::setenv("QUILLORY_RESOURCES", bundle.c_str(), 1);
    }

    // The element titled `title` that is on screen now (the steps that wait off to a side are not), once it is.
    std::optional<platform::AXElement> shownTitled(atspi::AtspiTree& tree, pid_t pid, const std::string& title,
                                                   std::chrono::milliseconds bound = 20000ms) {
        std::optional<platform::AXElement> found;
        pumpUntil([&] {
            walk(tree, pid, [&](const platform::AXElement& element) {
                if (text(tree, element, "AXTitle") != title && text(tree, element, "AXValue") != title) return true;
                if (auto frame = frameOf(tree, element); frame && frame->size.width > 0 && frame->size.height > 0) found = element;
                return !found;
            });
            return found.has_value();
        }, bound);
        return found;
    }
    static std::optional<Rect> frameOf(atspi::AtspiTree& tree, const platform::AXElement& element) {
        auto value = tree.attribute(element, "AXFrame");
        if (auto* frame = value ? std::get_if<Rect>(&*value) : nullptr) return *frame;
        return std::nullopt;
    }
    // A click in the middle of the element, as a person makes it. What a person can click lies inside the window,
    // which keeps its size whatever the step shows.
    bool click(atspi::AtspiTree& tree, pid_t pid, const std::string& title) {
        auto element = shownTitled(tree, pid, title);
        if (!element) return false;
        const auto frame = frameOf(tree, *element);
        const auto window = geometryOf(onboarding);
        EXPECT_EQ(window.width, 600) << title;
        EXPECT_EQ(window.height, 450) << title;
        EXPECT_TRUE(frame->minX() >= window.x && frame->maxX() <= window.x + window.width && frame->minY() >= window.y &&
                    frame->maxY() <= window.y + window.height)
            << "\"" << title << "\" at " << frame->minX() << "," << frame->minY() << " " << frame->size.width << "x" << frame->size.height
            << " is not inside the window at " << window.x << "," << window.y << " " << window.width << "x" << window.height;
        clickAt(int(frame->midX()), int(frame->midY()));
        return true;
    }
    void clickAt(int x, int y) {
        Display* d = connection->display();
        XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
        XSync(d, False);
        pumpUntil([] { return false; }, 150ms);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XSync(d, False);
        pumpUntil([] { return false; }, 80ms);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
        // The slide to the next step ends before the next look.
        pumpUntil([] { return false; }, 700ms);
    }
    bool shows(atspi::AtspiTree& tree, pid_t pid, const std::string& title, std::chrono::milliseconds bound = 20000ms) {
        return shownTitled(tree, pid, title, bound).has_value();
    }

    // The onboarding window of the program just started, once it welcomes the user; none (the test failed) else.
    std::unique_ptr<atspi::AtspiTree> welcome(QuilloryProcess& program) {
        const pid_t pid = program.pid();
        EXPECT_TRUE(pumpUntil([&] { return (onboarding = shownWindowOf(pid)) != 0; }, 30s)) << "no onboarding window: " << program.err();
        auto tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
        EXPECT_TRUE(tree) << "no accessibility bus";
        if (!onboarding || !tree) return {};
        EXPECT_TRUE(shows(*tree, pid, "Welcome to Quillory")) << program.err();
        return tree;
    }

    ::Window onboarding = 0;
};

TEST_F(OnboardingDesktop, aFirstLaunchWithTheBusOffIsWalkedThroughEveryStepToOpenQuillory) {
    SessionBus bus;
    ASSERT_TRUE(bus.connected());
    ASSERT_TRUE(switchAccessibility(bus, false));
    ASSERT_EQ(accessibilityEnabled(bus), false);

    // The web service on this machine, trusted only by the program started here.
    posix::Credentials authority(nullptr, true);
    posix::Credentials leaf(&authority, false);
    posix::TlsServer service(leaf);
    std::ofstream(home / "authority.pem") << authority.pem();
    ::setenv("SSL_CERT_FILE", (home / "authority.pem").c_str(), 1);
    useWebService(service.url("127.0.0.1", "/api/"));

    QuilloryProcess program(home, {});
    const pid_t pid = program.pid();
    auto tree = welcome(program);
    ASSERT_TRUE(tree);
    EXPECT_TRUE(pumpUntil([&] { return !service.requests().empty(); }, 20s)) << "no onboarding event: " << program.err();
    keepScreenshot("1-welcome");
    // The first click on the new window reaches its button.
    ASSERT_TRUE(click(*tree, pid, "Continue"));
    ASSERT_TRUE(shows(*tree, pid, "Quillory Browser Extensions", 3000ms)) << program.err();
    keepScreenshot("2-extensions");
    ASSERT_TRUE(click(*tree, pid, "Skip"));
    ASSERT_TRUE(shows(*tree, pid, "Are you sure?"));
    keepScreenshot("2-confirmation");
    ASSERT_TRUE(click(*tree, pid, "Go back"));
    ASSERT_TRUE(shows(*tree, pid, "Quillory Browser Extensions"));
    ASSERT_TRUE(click(*tree, pid, "Skip"));
    ASSERT_TRUE(click(*tree, pid, "Continue"));

    ASSERT_TRUE(shows(*tree, pid, "Here's how it works"));
    keepScreenshot("3-video");
    ASSERT_TRUE(click(*tree, pid, "Continue"));

    // The permission step asks first and polls only once its button is pressed, which turns the bus on.
    ASSERT_TRUE(shows(*tree, pid, "Some quick setup"));
    ASSERT_TRUE(shows(*tree, pid, "Open Accessibility Settings"));
    pumpUntil([] { return false; }, 1500ms);
    EXPECT_FALSE(shows(*tree, pid, "Successfully enabled Accessibility permissions!", 100ms));
    EXPECT_EQ(accessibilityEnabled(bus), false);
    keepScreenshot("4-permission");
    ASSERT_TRUE(click(*tree, pid, "Open Accessibility Settings"));
    EXPECT_TRUE(pumpUntil([&] { return accessibilityEnabled(bus) == true; }, 10s));
    ASSERT_TRUE(shows(*tree, pid, "Successfully enabled Accessibility permissions!")) << program.err();
    keepScreenshot("4-permission-granted");
    ASSERT_TRUE(click(*tree, pid, "Continue"));

    // Crash reports off with the mouse; usage data off with the mouse and on again with the keyboard.
    ASSERT_TRUE(shows(*tree, pid, "Your privacy is important"));
    ASSERT_TRUE(click(*tree, pid, "Send anonymized crash reports"));
    ASSERT_TRUE(click(*tree, pid, "Send anonymized usage data"));
    pressKey(XK_space);
    keepScreenshot("5-privacy");
    ASSERT_TRUE(click(*tree, pid, "Continue"));

    ASSERT_TRUE(shows(*tree, pid, "You're all set!"));
    keepScreenshot("6-all-set");
    std::string owner, menuPath;
    EXPECT_TRUE(findTray(bus, owner, menuPath)) << "the last step made no tray menu: " << program.err();
    ASSERT_TRUE(click(*tree, pid, "Open Quillory"));
    EXPECT_TRUE(pumpUntil([&] { return !shows(*tree, pid, "You're all set!", 100ms); }, 10s)) << "onboarding stayed open";
    ::Window main = 0;
    EXPECT_TRUE(pumpUntil([&] { return (main = shownWindowOf(pid)) != 0; }, 20s)) << "no main window: " << program.err();
    keepScreenshot("7-main-window");

    // The last step's effects reach the disk a moment after the window changes.
    auto files = this->files();
    const auto defaultsFile = posix::PosixUserDefaults::defaultsFile(files, programName);
    const auto autostartFolder = files.knownFolder(platform::KnownFolder::applicationSupport) / "autostart";
    const auto hasAutostartEntry = [&] {
        std::error_code missing;
        for (const auto& entry : std::filesystem::directory_iterator(autostartFolder, missing))
            if (entry.path().extension() == ".desktop") return true;
        return false;
    };
    EXPECT_TRUE(pumpUntil([&] {
        posix::PosixUserDefaults defaults(files, defaultsFile);
        return platform::boolean(defaults, "hasBeenLaunchedBefore-2") == true && hasAutostartEntry();
    }, 10s)) << "the last step's effects were not stored";
    posix::PosixUserDefaults defaults(files, defaultsFile);
    EXPECT_EQ(platform::boolean(defaults, "hasBeenLaunchedBefore-2"), true);
    EXPECT_EQ(platform::boolean(defaults, "isCrashReportingEnabled"), false);
    EXPECT_EQ(platform::boolean(defaults, "isUsageDataCollectionEnabled"), true);
    EXPECT_TRUE(hasAutostartEntry()) << "no autostart entry";
    EXPECT_EQ(service.requests(), std::vector<std::string>{"POST /api/events/onboarding_started"});

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_TRUE(pumpUntil([&] { return program.exited(); }, 20s));
    EXPECT_EQ(program.exitCode(), 0) << program.err();
}

TEST_F(OnboardingDesktop, returnContinuesTheMakersPagesSaySoAndAClosedOnboardingComesBackOnTheNextStart) {
    QuilloryProcess program(home, {});
    const pid_t pid = program.pid();
    auto tree = welcome(program);
    ASSERT_TRUE(tree);

    // The licence link has no page in this build: it says so, and Return answers the alert.
    ASSERT_TRUE(click(*tree, pid, "EULA"));
    ASSERT_TRUE(shows(*tree, pid, "There is no such page in this build")) << program.err();
    keepScreenshot("no-such-page");
    pressReturn();
    ASSERT_TRUE(pumpUntil([&] { return !shows(*tree, pid, "There is no such page in this build", 100ms); }, 10s));

    // The link may keep the focus: Return still continues.
    pressReturn();
    ASSERT_TRUE(shows(*tree, pid, "Quillory Browser Extensions")) << program.err();

    // Closed with its close button, the first run is not stranded: the next start shows it again, where it was.
    closeWindow(onboarding);
    ASSERT_TRUE(pumpUntil([&] { return shownWindowOf(pid) == 0; }, 10s)) << "the window stayed";
    QuilloryProcess again(home, {});
    ASSERT_TRUE(pumpUntil([&] { return again.exited(); }, 30s)) << "the second start did not hand over";
    ASSERT_TRUE(pumpUntil([&] { return (onboarding = shownWindowOf(pid)) != 0; }, 30s)) << "nothing came back: " << program.err();
    EXPECT_TRUE(shows(*tree, pid, "Quillory Browser Extensions")) << program.err();
    EXPECT_FALSE(shows(*tree, pid, "Please grant Quillory Accessibilty permissions in your desktop's accessibility "
                                   "settings (turn on assistive technologies) to continue", 500ms));
    keepScreenshot("reopened");

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_TRUE(pumpUntil([&] { return program.exited(); }, 20s));
    EXPECT_EQ(program.exitCode(), 0) << program.err();
}

} // namespace
} // namespace quillory::x11
