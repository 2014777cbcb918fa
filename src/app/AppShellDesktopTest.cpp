// `Quillory` started with no command on a desktop, as a user starts it: one instance, its tray menu over D-Bus, and a
// clean end on SIGTERM.

#include "platform/x11/DesktopTesting.h"

#include "app/QuilloryProcessTesting.h"
#include "platform/atspi/AtspiTree.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/PosixUserDefaults.h"

#include <gio/gio.h>

#include <algorithm>
#include <deque>
#include <map>

namespace quillory::x11 {
namespace {

using namespace std::chrono_literals;
using quillory::testing::QuilloryProcess;
using testing::pumpUntil;

constexpr const char* programName = "com.quillory.Quillory";

// The session bus as another program on it sees Quillory.
class SessionBus {
public:
    SessionBus() : connection_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {}
    ~SessionBus() {
        if (connection_) g_object_unref(connection_);
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;
    bool connected() const { return connection_ != nullptr; }

    // Null on an error (the caller owns the reply).
    GVariant* call(const std::string& destination, const std::string& path, const char* interface, const char* method,
                   GVariant* parameters) {
        return g_dbus_connection_call_sync(connection_, destination.c_str(), path.c_str(), interface, method,
                                           parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    }
    std::optional<std::string> owner(const char* name) {
        GVariant* reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
                               g_variant_new("(s)", name));
        if (!reply) return std::nullopt;
        const char* unique = nullptr;
        g_variant_get(reply, "(&s)", &unique);
        std::string result = unique;
        g_variant_unref(reply);
        return result;
    }
    // The first object below `path` of that process that implements `interface`, depth first.
    std::optional<std::string> findObject(const std::string& destination, const std::string& path, const char* interface) {
        GVariant* reply = call(destination, path, "org.freedesktop.DBus.Introspectable", "Introspect", nullptr);
        if (!reply) return std::nullopt;
        const char* xml = nullptr;
        g_variant_get(reply, "(&s)", &xml);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
        g_variant_unref(reply);
        if (!node) return std::nullopt;
        std::optional<std::string> found;
        if (g_dbus_node_info_lookup_interface(node, interface)) found = path;
        for (int i = 0; !found && node->nodes && node->nodes[i]; ++i)
            found = findObject(destination, (path == "/" ? "" : path) + "/" + node->nodes[i]->path, interface);
        g_dbus_node_info_unref(node);
        return found;
    }

private:
    GDBusConnection* connection_;
};

// One item of the exported menu: its label and its shortcut keys ("Super", "q").
struct TrayItem {
    int id = 0;
    std::string label;
    std::vector<std::string> shortcut;
    bool visible = true;
};

void collectItems(GVariant* node, std::vector<TrayItem>& items) {
    gint32 id = 0;
    GVariant* properties = nullptr;
    GVariant* children = nullptr;
    g_variant_get(node, "(i@a{sv}@av)", &id, &properties, &children);
    TrayItem item;
    item.id = id;
    GVariantIter iter;
    g_variant_iter_init(&iter, properties);
    const char* key = nullptr;
    GVariant* value = nullptr;
    while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) {
        const std::string name = key;
        if (name == "label") item.label = g_variant_get_string(value, nullptr);
        if (name == "visible") item.visible = g_variant_get_boolean(value);
        if (name == "shortcut" && g_variant_n_children(value) > 0) {
            GVariant* first = g_variant_get_child_value(value, 0);
            const gchar** keys = g_variant_get_strv(first, nullptr);
            for (int i = 0; keys[i]; ++i) item.shortcut.emplace_back(keys[i]);
            g_free(keys);
            g_variant_unref(first);
        }
        g_variant_unref(value);
    }
    if (id != 0) items.push_back(item);
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
        GVariant* boxed = g_variant_get_child_value(children, i);
        GVariant* child = g_variant_get_variant(boxed);
        collectItems(child, items);
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    g_variant_unref(properties);
    g_variant_unref(children);
}

class AppShellDesktop : public testing::DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        char folder[] = "/tmp/quillory-shell-XXXXXX";
        ASSERT_TRUE(mkdtemp(folder));
        home = folder;
    }
    void TearDown() override {
        DesktopTest::TearDown();
        if (!HasFailure()) std::filesystem::remove_all(home);
    }
    // Runs a one-shot command to its end; its exit code.
    int runToEnd(std::vector<std::string> arguments, std::string* out = nullptr) {
        QuilloryProcess command(home, std::move(arguments));
        if (!pumpUntil([&] { return command.exited(); }, 60s)) return -1;
        if (out) *out = command.out();
        return command.exitCode();
    }
    // The program's files under the test's home.
    posix::PosixFileSystem files() {
        const auto environment = [this](std::string_view name) -> std::optional<std::string> {
            if (name == "QUILLORY_HOME") return home.string();
            return std::nullopt;
        };
        auto folders = posix::knownFoldersFromEnvironment(environment, home);
        EXPECT_TRUE(folders) << folders.error();
        return posix::PosixFileSystem(folders.value_or(platform::KnownFolders::underHome(home)));
    }
    // Onboarding done, as its last step leaves it.
    void setLaunchedBefore() {
        auto files = this->files();
        (void)files.createDirectories(posix::PosixUserDefaults::defaultsFile(files, programName).parent_path());
        posix::PosixUserDefaults defaults(files, posix::PosixUserDefaults::defaultsFile(files, programName));
        defaults.set("hasBeenLaunchedBefore-2", platform::PlistValue(true));
    }
    // The process's first window that the window manager shows; 0 while it has none.
    ::Window shownWindowOf(pid_t pid) {
        for (auto w : clientWindowIds(*connection, false)) {
            XWindowAttributes attributes{};
            if (windowPid(*connection, w) == pid && XGetWindowAttributes(connection->display(), w, &attributes) &&
                attributes.map_state == IsViewable)
                return w;
        }
        return 0;
    }
    void pressReturn() {
        Display* d = connection->display();
        const KeyCode code = XKeysymToKeycode(d, XK_Return);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XSync(d, False);
    }
    void keepScreenshot(const std::string& name) {
        const char* dir = std::getenv("QUILLORY_SCREENSHOT_DIR");
        const std::string shot = std::string(dir ? dir : ".") + "/AppShellDesktop." + name + ".png";
        const std::string command = "import -window root '" + shot + "' 2>/dev/null";
        if (std::system(command.c_str()) == 0) std::fprintf(stderr, "screenshot: %s\n", shot.c_str());
    }

    // Every text the process's windows show to the accessibility bus (titles and values), breadth first.
    std::vector<std::string> accessibleTexts(atspi::AtspiTree& tree, pid_t pid) {
        std::vector<std::string> texts;
        std::deque<platform::AXElement> queue{tree.application(pid)};
        for (int visited = 0; !queue.empty() && visited < 2000; ++visited) {
            const auto element = queue.front();
            queue.pop_front();
            for (auto name : {"AXTitle", "AXValue"}) {
                auto value = tree.attribute(element, name);
                if (auto* text = value ? std::get_if<std::string>(&*value) : nullptr; text && !text->empty())
                    texts.push_back(*text);
            }
            auto children = tree.attribute(element, "AXChildren");
            if (auto* list = children ? std::get_if<std::vector<platform::AXElement>>(&*children) : nullptr)
                queue.insert(queue.end(), list->begin(), list->end());
        }
        return texts;
    }

    std::filesystem::path home;
};

TEST_F(AppShellDesktop, runsOnceWithItsTrayMenuAndEndsCleanlyOnSigterm) {
    // A store of two macros: the first start's one, exported and imported again.
    ASSERT_EQ(runToEnd({"--export", (home / "one.quillory").string()}), 0);
    ASSERT_EQ(runToEnd({"--import", (home / "one.quillory").string()}), 0);
    setLaunchedBefore();

    SessionBus bus;
    ASSERT_TRUE(bus.connected());
    QuilloryProcess program(home, {});
    std::optional<std::string> owner, menuPath;
    ASSERT_TRUE(pumpUntil([&] { return (owner = bus.owner(programName)).has_value(); }, 30s))
        << "Quillory did not take its name on the bus: " << program.err();
    ASSERT_TRUE(pumpUntil([&] { return (menuPath = bus.findObject(*owner, "/", "com.canonical.dbusmenu")).has_value(); }, 30s))
        << "no tray menu was exported: " << program.err();

    std::vector<TrayItem> items;
    ASSERT_TRUE(pumpUntil([&] {
        GVariant* reply = bus.call(*owner, *menuPath, "com.canonical.dbusmenu", "GetLayout",
                                   g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
        if (!reply) return false;
        GVariant* root = g_variant_get_child_value(reply, 1);
        items.clear();
        collectItems(root, items);
        g_variant_unref(root);
        g_variant_unref(reply);
        return items.size() > 10;
    }, 10s));
    std::map<std::string, TrayItem> byLabel;
    for (const auto& item : items) byLabel[item.label] = item;
    for (const char* label : {"About Quillory", "New Macro", "Record New Macro", "Quick Launcher", "Edit Macro",
                              "Add Step", "Quit Quillory"})
        EXPECT_TRUE(byLabel.contains(label)) << label;
    EXPECT_EQ(byLabel["Quit Quillory"].shortcut, (std::vector<std::string>{"Super", "q"}));
    EXPECT_EQ(byLabel["New Macro"].shortcut, (std::vector<std::string>{"Super", "n"}));
    // The global hotkeys' items carry them as shortcuts.
    EXPECT_FALSE(byLabel["Quick Launcher"].shortcut.empty());
    EXPECT_FALSE(byLabel["Record New Macro"].shortcut.empty());
    EXPECT_FALSE(byLabel["Sign Up for the Newsletter"].visible);

    // Choosing About from the tray shows the About window, whose version and copyright the bus reads.
    GVariant* clicked = bus.call(*owner, *menuPath, "com.canonical.dbusmenu", "Event",
                                 g_variant_new("(isvu)", byLabel["About Quillory"].id, "clicked",
                                               g_variant_new_int32(0), 0u));
    ASSERT_TRUE(clicked);
    g_variant_unref(clicked);
    auto tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
    ASSERT_TRUE(tree) << "no accessibility bus";
    std::vector<std::string> texts;
    const auto shows = [&](const std::string& text) { return std::ranges::find(texts, text) != texts.end(); };
    EXPECT_TRUE(pumpUntil([&] {
        texts = accessibleTexts(*tree, program.pid());
        return shows("Version 1.0") && shows("Copyright © 2024 Quillory. All rights reserved.");
    }, 20s)) << "the About window's texts were not read: " << ::testing::PrintToString(texts);
    keepScreenshot("runsOnceWithItsTrayMenuAndEndsCleanlyOnSigterm");

    // A second start hands over to the first and ends at once.
    QuilloryProcess second(home, {});
    ASSERT_TRUE(pumpUntil([&] { return second.exited(); }, 10s)) << "the second start kept running";
    EXPECT_EQ(second.exitCode(), 0) << second.err();
    EXPECT_FALSE(program.exited()) << program.err();
    // One with a URL hands it to the first, which is asked to open it.
    QuilloryProcess withURL(home, {"quillory://run-macro/x"});
    ASSERT_TRUE(pumpUntil([&] { return withURL.exited(); }, 10s)) << "the start with a URL kept running";
    EXPECT_EQ(withURL.exitCode(), 0) << withURL.err();
    EXPECT_TRUE(pumpUntil([&] { return program.err().find("Opening URLs: [quillory://run-macro/x]") != std::string::npos; }, 10s))
        << program.err();

    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    ASSERT_TRUE(pumpUntil([&] { return program.exited(); }, 20s)) << "SIGTERM did not end Quillory";
    EXPECT_EQ(program.exitCode(), 0) << program.err();
    std::string listing;
    ASSERT_EQ(runToEnd({"--list"}, &listing), 0);
    EXPECT_EQ(listing, "Untitled (0 steps)\nUntitled (0 steps)\n");
}

TEST_F(AppShellDesktop, aLaunchThatNeverFinishedMakesTheNextOneSaySoAndQuitWithStatusZero) {
    auto files = this->files();
    const auto sentinel = files.knownFolder(platform::KnownFolder::appState) / "safe-mode-sentinel";
    ASSERT_TRUE(files.createDirectories(sentinel.parent_path()));
    const std::string started = "boot started";
    ASSERT_TRUE(files.write(sentinel, std::span(reinterpret_cast<const std::uint8_t*>(started.data()), started.size())));

    QuilloryProcess program(home, {});
    ::Window alert = 0;
    ASSERT_TRUE(pumpUntil([&] { return (alert = shownWindowOf(program.pid())) != 0; }, 30s))
        << "no alert was shown: " << program.err();
    keepScreenshot("aLaunchThatNeverFinishedMakesTheNextOneSaySoAndQuitWithStatusZero");
    // Answered as a person would, once the alert has the keyboard.
    bool ended = false;
    for (int attempt = 0; attempt < 20 && !ended; ++attempt) {
        sendWindowManagerMessage(*connection, alert, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0});
        pumpUntil([] { return false; }, 300ms);
        pressReturn();
        ended = pumpUntil([&] { return program.exited(); }, 1s);
    }
    ASSERT_TRUE(ended) << "the alert's OK did not end Quillory: " << program.err();
    EXPECT_EQ(program.exitCode(), 0) << program.err();
    EXPECT_FALSE(files.exists(sentinel));
}

TEST_F(AppShellDesktop, aFirstLaunchShowsOnboardingAndNoTrayIcon) {
    SessionBus bus;
    ASSERT_TRUE(bus.connected());
    QuilloryProcess program(home, {});
    ASSERT_TRUE(pumpUntil([&] { return shownWindowOf(program.pid()) != 0; }, 30s))
        << "no onboarding window was shown: " << program.err();
    keepScreenshot("aFirstLaunchShowsOnboardingAndNoTrayIcon");
    const auto owner = bus.owner(programName);
    ASSERT_TRUE(owner);
    EXPECT_FALSE(bus.findObject(*owner, "/", "com.canonical.dbusmenu")) << "onboarding's last step makes the tray icon";
    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    ASSERT_TRUE(pumpUntil([&] { return program.exited(); }, 20s));
    EXPECT_EQ(program.exitCode(), 0) << program.err();
}

} // namespace
} // namespace quillory::x11
