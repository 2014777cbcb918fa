#pragma once

// Test support for desktop tests of the whole program: a private home, the session bus and the tray menu as
// another program sees them, Quillory's windows read and pressed through the accessibility bus, keys and
// screenshots. Include after gtest and before anything else that pulls in Xlib.

#include "platform/x11/testing/DesktopTesting.h"

#include "app/testing/QuilloryProcessTesting.h"
#include "platform/atspi/AtspiTree.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/PosixUserDefaults.h"
#include "platform/testing/TemporaryFolderTesting.h"

#include <X11/extensions/XTest.h>
#include <gio/gio.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace quillory::x11::testing {

using namespace std::chrono_literals;
using quillory::testing::QuilloryProcess;

inline constexpr const char* programName = "com.quillory.Quillory";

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

inline void collectItems(GVariant* node, std::vector<TrayItem>& items) {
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

// A desktop test of the `Quillory` executable with a private `QUILLORY_HOME`.
class ProgramDesktopTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        home = freshHome();
        ASSERT_FALSE(home.empty());
    }
    void TearDown() override {
        // The toolkit's complaints on the program's stderr are faults of the program, whatever the test saw.
        std::error_code ignored;
        for (const auto& file : std::filesystem::directory_iterator(home, ignored)) {
            if (!file.path().filename().string().starts_with("err-")) continue;
            std::istringstream lines(quillory::testing::fileText(file.path()));
            for (std::string line; std::getline(lines, line);)
                for (const char* domain : {"Gtk-", "GLib-", "GLib-GObject-"})
                    for (const char* level : {"CRITICAL", "WARNING"})
                        if (line.find(std::string(domain) + level) != std::string::npos)
                            ADD_FAILURE() << file.path().filename().string() << ": " << line;
        }
        DesktopTest::TearDown();
        if (HasFailure())
            for (auto& folder : homes_) folder->keep();
    }
    // A private home of its own; like the first, it stays after a failed test.
    std::filesystem::path freshHome() {
        return homes_.emplace_back(std::make_unique<quillory::testing::TemporaryFolder>("quillory-program-"))->path();
    }
    // Runs a one-shot command to its end; its exit code.
    int runToEnd(std::vector<std::string> arguments, std::string* out = nullptr) {
        QuilloryProcess command(home, std::move(arguments));
        if (!pumpUntil([&] { return command.exited(); }, 60s)) return -1;
        if (out) *out = command.out();
        return command.exitCode();
    }
    // What `--list` prints.
    std::string listing() {
        std::string out;
        runToEnd({"--list"}, &out);
        return out;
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
    // The program's stored defaults.
    void setDefault(const std::string& key, platform::PlistValue value) {
        auto files = this->files();
        const auto file = posix::PosixUserDefaults::defaultsFile(files, programName);
        (void)files.createDirectories(file.parent_path());
        posix::PosixUserDefaults(files, file).set(key, std::move(value));
    }
    // Onboarding done, as its last step leaves it.
    void setLaunchedBefore() { setDefault("hasBeenLaunchedBefore-2", platform::PlistValue(true)); }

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
    // `modifier` (a modifier key's keysym) is held around the key when given.
    void pressKey(KeySym sym, KeySym modifier = NoSymbol) {
        Display* d = connection->display();
        const KeyCode code = XKeysymToKeycode(d, sym);
        const KeyCode held = modifier == NoSymbol ? 0 : XKeysymToKeycode(d, modifier);
        if (held) XTestFakeKeyEvent(d, held, True, CurrentTime);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        if (held) XTestFakeKeyEvent(d, held, False, CurrentTime);
        XSync(d, False);
        std::this_thread::sleep_for(120ms);
    }
    void pressReturn() { pressKey(XK_Return); }
    // A screenshot of the whole screen named after the test suite and `name`; its path, empty when none was taken.
    std::string keepScreenshot(const std::string& name) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        return keepScreenshotOfScreen(std::string(test->test_suite_name()) + "." + name);
    }

    // Every element of the process's windows, breadth first, until `visit` says stop.
    template <class Visit>
    void walk(atspi::AtspiTree& tree, pid_t pid, Visit visit, int limit = 3000) {
        std::deque<platform::AXElement> queue{tree.application(pid)};
        for (int visited = 0; !queue.empty() && visited < limit; ++visited) {
            const auto element = queue.front();
            queue.pop_front();
            if (!visit(element)) return;
            auto children = tree.attribute(element, "AXChildren");
            if (auto* list = children ? std::get_if<std::vector<platform::AXElement>>(&*children) : nullptr)
                queue.insert(queue.end(), list->begin(), list->end());
        }
    }
    static std::optional<std::string> text(atspi::AtspiTree& tree, const platform::AXElement& element, const char* name) {
        auto value = tree.attribute(element, name);
        if (auto* text = value ? std::get_if<std::string>(&*value) : nullptr) return *text;
        return std::nullopt;
    }
    // Every text the process's windows show to the accessibility bus (titles and values).
    std::vector<std::string> accessibleTexts(atspi::AtspiTree& tree, pid_t pid) {
        std::vector<std::string> texts;
        walk(tree, pid, [&](const platform::AXElement& element) {
            for (auto name : {"AXTitle", "AXValue"})
                if (auto t = text(tree, element, name); t && !t->empty()) texts.push_back(*t);
            return true;
        });
        return texts;
    }
    // The first element of the process's windows whose title is `title`.
    std::optional<platform::AXElement> findTitled(atspi::AtspiTree& tree, pid_t pid, const std::string& title) {
        std::optional<platform::AXElement> found;
        walk(tree, pid, [&](const platform::AXElement& element) {
            if (text(tree, element, "AXTitle") == title) found = element;
            return !found;
        });
        return found;
    }
    // The first element of the process's windows that shows `shown` as its title or its value (a label's text).
    std::optional<platform::AXElement> findShowing(atspi::AtspiTree& tree, pid_t pid, const std::string& shown) {
        std::optional<platform::AXElement> found;
        walk(tree, pid, [&](const platform::AXElement& element) {
            if (text(tree, element, "AXTitle") == shown || text(tree, element, "AXValue") == shown) found = element;
            return !found;
        });
        return found;
    }
    // Presses the element titled `title` once it shows.
    bool press(atspi::AtspiTree& tree, pid_t pid, const std::string& title) {
        std::optional<platform::AXElement> found;
        if (!pumpUntil([&] { return (found = findTitled(tree, pid, title)).has_value(); }, 20s)) return false;
        return tree.performAction(*found, "AXPress").has_value();
    }

    // The tray menu's items by label, once the program has exported more than a few.
    std::map<std::string, TrayItem> trayMenu(SessionBus& bus, const std::string& owner, const std::string& menuPath) {
        std::vector<TrayItem> items;
        EXPECT_TRUE(pumpUntil([&] {
            GVariant* reply = bus.call(owner, menuPath, "com.canonical.dbusmenu", "GetLayout",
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
        return byLabel;
    }
    // The user chooses the item in the tray menu.
    bool choose(SessionBus& bus, const std::string& owner, const std::string& menuPath, const TrayItem& item) {
        GVariant* clicked = bus.call(owner, menuPath, "com.canonical.dbusmenu", "Event",
                                     g_variant_new("(isvu)", item.id, "clicked", g_variant_new_int32(0), 0u));
        if (!clicked) return false;
        g_variant_unref(clicked);
        return true;
    }
    // The program's bus name owner and its exported tray menu's path, once both exist.
    bool findTray(SessionBus& bus, std::string& owner, std::string& menuPath) {
        std::optional<std::string> o, m;
        if (!pumpUntil([&] { return (o = bus.owner(programName)).has_value(); }, 30s)) return false;
        if (!pumpUntil([&] { return (m = bus.findObject(*o, "/", "com.canonical.dbusmenu")).has_value(); }, 30s)) return false;
        owner = *o, menuPath = *m;
        return true;
    }
    // The window manager is asked to close the window, as its close button does.
    void closeWindow(::Window window) {
        Display* d = connection->display();
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = 2;
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(d, False);
    }
    // The window's place and size on the root window.
    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Geometry geometryOf(::Window window) {
        Display* d = connection->display();
        XWindowAttributes attributes{};
        XGetWindowAttributes(d, window, &attributes);
        ::Window child = 0;
        int x = 0, y = 0;
        XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
        return {x, y, attributes.width, attributes.height};
    }

    // A person's click at a point of the screen: there, a pause, then down and up.
    void clickAt(Point at, unsigned button = 1) {
        Display* d = connection->display();
        XTestFakeMotionEvent(d, -1, int(at.x), int(at.y), CurrentTime);
        XSync(d, False);
        pumpFor(80ms);
        XTestFakeButtonEvent(d, button, True, CurrentTime);
        XSync(d, False);
        pumpFor(60ms);
        XTestFakeButtonEvent(d, button, False, CurrentTime);
        XSync(d, False);
        pumpFor(200ms);
    }
    // Pressed at `from`, carried to `to` in small steps as a hand does, let go there.
    void dragAlong(Point from, Point to, int steps = 12) {
        Display* d = connection->display();
        XTestFakeMotionEvent(d, -1, int(from.x), int(from.y), CurrentTime);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XSync(d, False);
        pumpFor(70ms);
        for (int step = 1; step <= steps; ++step) {
            XTestFakeMotionEvent(d, -1, int(from.x + (to.x - from.x) * step / steps), int(from.y + (to.y - from.y) * step / steps), CurrentTime);
            XSync(d, False);
            pumpFor(30ms);
        }
        pumpFor(100ms);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
        pumpFor(200ms);
    }
    // The first element of the process's windows that `matches` (element, title, value, role).
    template <class Matches>
    std::optional<platform::AXElement> findWhere(atspi::AtspiTree& tree, pid_t pid, Matches matches) {
        std::optional<platform::AXElement> found;
        walk(tree, pid, [&](const platform::AXElement& element) {
            if (matches(element, text(tree, element, "AXTitle").value_or(""), text(tree, element, "AXValue").value_or(""),
                        text(tree, element, "AXRole").value_or("")))
                found = element;
            return !found;
        });
        return found;
    }
    // The element's place on the screen; none while it has none.
    static std::optional<Rect> frameOf(atspi::AtspiTree& tree, const platform::AXElement& element) {
        auto value = tree.attribute(element, "AXFrame");
        if (auto* frame = value ? std::get_if<Rect>(&*value) : nullptr; frame && frame->size.width > 0) return *frame;
        return std::nullopt;
    }
    // The macros of `macrosJson` (a JSON array in the store's layout) imported with `--import` from an export
    // file, made by the program itself: they are a scratch home's plain older store, exported there.
    bool importMacros(const std::string& macrosJson) {
        const auto scratch = home / "fixture";
        const auto store = posix::PosixFileSystem(platform::KnownFolders::underHome(scratch))
                               .knownFolder(platform::KnownFolder::userLibrary) / "Quillory" / "store.json";
        std::filesystem::create_directories(store.parent_path());
        std::ofstream(store) << R"({"schemaVersion":41,"actionIDToLastFixtureIDMap":[],"macros":)" << macrosJson << "}";
        const auto file = (home / "fixture.quillory").string();
        QuilloryProcess exporter(scratch, {"--export", file});
        if (!pumpUntil([&] { return exporter.exited(); }, 60s) || exporter.exitCode() != 0) return false;
        EXPECT_EQ(exporter.err().find("Couldn't load store"), std::string::npos) << exporter.err();
        return runToEnd({"--import", file}) == 0;
    }
    // A key pressed while `held` are held down, as a person presses a chord.
    void pressChord(std::initializer_list<KeySym> held, KeySym key) {
        Display* d = connection->display();
        for (KeySym sym : held) XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), True, CurrentTime);
        XSync(d, False);
        std::this_thread::sleep_for(50ms);
        pressKey(key);
        for (KeySym sym : held) XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), False, CurrentTime);
        XSync(d, False);
        std::this_thread::sleep_for(120ms);
    }
    // The frame of the process's topmost pop-up window on the screen (an open menu); none while it shows none.
    std::optional<Rect> shownPopupOf(pid_t pid) {
        Display* d = connection->display();
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return std::nullopt;
        std::optional<Rect> frame;
        for (unsigned int i = count; i-- > 0 && !frame;) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(d, children[i], &attributes) && attributes.map_state == IsViewable &&
                attributes.override_redirect && attributes.width > 1 && attributes.x + attributes.width > 0 &&
                attributes.y + attributes.height > 0 && windowPid(*connection, children[i]) == pid)
                frame = Rect{{double(attributes.x), double(attributes.y)}, {double(attributes.width), double(attributes.height)}};
        }
        if (children) XFree(children);
        return frame;
    }
    // Where the element titled `title` is on the screen, once it shows there.
    std::optional<Rect> frameOfTitled(atspi::AtspiTree& tree, pid_t pid, const std::string& title) {
        std::optional<Rect> frame;
        pumpUntil([&] {
            const auto found = findTitled(tree, pid, title);
            if (!found) return false;
            frame = frameOf(tree, *found);
            return frame.has_value();
        }, 20s);
        return frame;
    }
    // ImageMagick's `fx` expression (such as "mean.r" or "standard_deviation") over `area` of a screenshot, 0 to 1;
    // -1 when unreadable.
    static double measureArea(const std::string& shot, const Rect& area, const std::string& fx) {
        const std::string command = "convert '" + shot + "' -crop " + std::to_string(int(area.size.width)) + "x" +
                                    std::to_string(int(area.size.height)) + "+" + std::to_string(int(area.origin.x)) +
                                    "+" + std::to_string(int(area.origin.y)) + " +repage -format '%[fx:" + fx +
                                    "]' info: 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return -1;
        double value = -1;
        if (std::fscanf(pipe, "%lf", &value) != 1) value = -1;
        pclose(pipe);
        return value;
    }
    // How much the pixels of `area` of a screenshot vary: 0 for one flat colour, up to 1; -1 when unreadable.
    static double colourSpread(const std::string& shot, const Rect& area) { return measureArea(shot, area, "standard_deviation"); }
    // Quillory and the applications it starts read desktop entries from the test's own data folder, which this
    // makes and returns.
    std::filesystem::path useOwnDataHome() {
        const auto dataHome = home / "data";
        std::filesystem::create_directories(dataHome / "applications");
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        return dataHome;
    }

    std::vector<std::unique_ptr<quillory::testing::TemporaryFolder>> homes_;
    std::filesystem::path home;
};

// A fresh id for a macro or step of a fixture.
inline std::string fixtureId() {
    static int made = 0;
    char id[40];
    std::snprintf(id, sizeof id, "0B000000-0000-4000-8000-%012d", ++made);
    return id;
}
// One macro in the store's layout with the steps of `stepsJson` (their JSON, comma-separated); `hotkey` is its
// keyboardShortcut's JSON.
inline std::string macroJson(const std::string& name, const std::string& stepsJson, const std::string& hotkey = "null") {
    return R"({"id":")" + fixtureId() + R"(","name":")" + name + R"(","actions":[)" + stepsJson +
           R"(],"repeatCount":1,"startingAppBundleId":null,"startedRecordingAt":700000000,"keyboardShortcut":)" + hotkey +
           R"(,"keyboardShortcutScope":{"type":"global"},"runLogs":[]})";
}
// A step that types `text` into the application in front.
inline std::string typingStepJson(const std::string& text) {
    std::string keys;
    for (char c : text) keys += std::string(keys.empty() ? "" : ",") + "\"" + c + "\"";
    return R"({"actionType":"typedText","action":{"id":")" + fixtureId() + R"(","keyStrings":[)" + keys +
           R"(],"waitTime":0,"app":null,"previouslySelectedApp":null,"shouldAutomaticallyLaunchApp":false}})";
}
inline std::string typingMacroJson(const std::string& name, const std::string& text, const std::string& hotkey = "null") {
    return macroJson(name, typingStepJson(text), hotkey);
}

} // namespace quillory::x11::testing
