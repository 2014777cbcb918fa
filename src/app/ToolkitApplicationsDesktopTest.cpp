// `Quillory --record` and `--run` in applications of other toolkits that Debian ships: GNOME's calculator
// (GTK 4) and FeatherPad (Qt 5), each checked by what the application itself shows or writes.

#include "app/testing/ProgramDesktopTesting.h"

#include "platform/x11/ClientWindows.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>

namespace quillory::x11 {
namespace {

using namespace std::chrono_literals;
using platform::AXElement;
using quillory::testing::fileText;
using quillory::testing::QuilloryProcess;

// An installed program run as a user starts it, with a few settings of its environment.
class Program {
public:
    Program(std::vector<std::string> command, std::vector<std::pair<std::string, std::string>> environment,
            const std::filesystem::path& log) {
        pid_ = fork();
        if (pid_ != 0) return;
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1), dup2(out, 2);
        std::vector<char*> argv;
        for (auto& a : command) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    ~Program() {
        kill(pid_, SIGTERM);
        for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(20ms);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, WNOHANG);
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// Quillory's own standard error carries no toolkit warning.
void expectNoToolkitWarnings(const std::string& err) {
    for (const char* mark : {"Gtk-WARNING", "Gtk-CRITICAL", "GLib-WARNING", "GLib-CRITICAL", "GLib-GObject-WARNING", "GLib-GObject-CRITICAL"})
        EXPECT_EQ(err.find(mark), std::string::npos) << err;
}

bool installed(const char* program) {
    const std::string command = std::string("command -v ") + program + " >/dev/null";
    return std::system(command.c_str()) == 0;
}

class ToolkitApplications : public testing::ProgramDesktopTest {
protected:
    void SetUp() override {
        ProgramDesktopTest::SetUp();
        tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
        ASSERT_TRUE(tree) << "no accessibility bus";
    }
    void TearDown() override {
        // While the application is still on the screen.
        if (HasFailure() && program) keepScreenshot(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".app");
        program.reset();
        tree.reset();
        ProgramDesktopTest::TearDown();
    }

    // Starts the program and waits until its window is shown and its tree has the element `ready` names.
    void start(std::vector<std::string> command, std::vector<std::pair<std::string, std::string>> environment,
               const std::function<bool()>& ready) {
        program.reset();
        program = std::make_unique<Program>(std::move(command), std::move(environment), home / "program.log");
        ASSERT_TRUE(testing::pumpUntil([&] { return window() != 0; }, 30s)) << fileText(home / "program.log");
        focus();
        ASSERT_TRUE(testing::pumpUntil(ready, 30s)) << "the application never showed what the test waits for";
    }
    ::Window window() {
        for (const auto& client : clientWindows(*connection, false))
            if (client.pid == program->pid() && !client.hidden && client.frame.size.width > 50) return client.id;
        return 0;
    }
    std::optional<Rect> windowFrame() {
        for (const auto& client : clientWindows(*connection, false))
            if (client.id == window()) return client.frame;
        return std::nullopt;
    }
    void focus() {
        const ::Window w = window();
        sendWindowManagerMessage(*connection, w, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0});
        ASSERT_TRUE(testing::pumpUntil([&] { return activeWindow(*connection) == w; }, 10s));
        testing::pumpFor(300ms);
    }
    // Where a user would put the window: moved and resized, as its window manager does it.
    void moveAndResize(Rect frame) {
        XMoveResizeWindow(connection->display(), window(), int(frame.origin.x), int(frame.origin.y),
                          unsigned(frame.size.width), unsigned(frame.size.height));
        XSync(connection->display(), False);
        ASSERT_TRUE(testing::pumpUntil([&] {
            auto now = windowFrame();
            return now && std::abs(now->origin.x - frame.origin.x) < 30 && std::abs(now->size.width - frame.size.width) < 2;
        })) << "the window manager did not move the window";
        testing::pumpFor(500ms);
    }

    std::string text(const AXElement& e, std::string_view name) {
        auto v = tree->attribute(e, name);
        auto* s = v ? std::get_if<std::string>(&*v) : nullptr;
        return s ? *s : std::string();
    }
    // Breadth first through the application's tree: the first element the predicate accepts.
    AXElement find(const std::function<bool(const AXElement&)>& accepts) {
        std::deque<AXElement> queue{tree->application(program->pid())};
        for (std::size_t seen = 0; !queue.empty() && seen < 5000; ++seen) {
            AXElement e = queue.front();
            queue.pop_front();
            if (accepts(e)) return e;
            auto kids = tree->attribute(e, "AXChildren");
            if (kids)
                for (auto& c : std::get<std::vector<AXElement>>(*kids)) queue.push_back(c);
        }
        return {};
    }
    AXElement button(const std::string& title) {
        return find([&](const AXElement& e) {
            if (text(e, "AXRole") != "AXButton") return false;
            const std::string t = text(e, "AXTitle");
            return t == title || t.starts_with(title + " ");
        });
    }
    std::optional<Rect> frame(const AXElement& e) {
        auto v = tree->attribute(e, "AXFrame");
        return v ? std::optional<Rect>(std::get<Rect>(*v)) : std::nullopt;
    }
    void clickAt(Point at) {
        testing::clickAsAPerson(*connection, at);
        testing::pumpFor(400ms);
    }
    void click(const AXElement& element) {
        auto f = frame(element);
        ASSERT_TRUE(f) << "the element has no place";
        clickAt({f->midX(), f->midY()});
    }
    std::unique_ptr<QuilloryProcess> startRecording(const std::string& name) {
        auto recorder = std::make_unique<QuilloryProcess>(home, std::vector<std::string>{"--record", name});
        EXPECT_TRUE(testing::pumpUntil([&] { return recorder->err().find("Recording into") != std::string::npos; }, 20s)) << recorder->err();
        testing::pumpFor(1500ms);
        return recorder;
    }
    void stopRecording(QuilloryProcess& recorder) {
        testing::pumpFor(800ms);
        // Ctrl-C in its terminal: unlike the double Escape, it never reaches the application, which the
        // calculator would take for Clear.
        kill(recorder.pid(), SIGINT);
        ASSERT_TRUE(testing::pumpUntil([&] { return recorder.exited(); }, 20s)) << recorder.err();
        EXPECT_EQ(recorder.exitCode(), 0) << recorder.err();
        expectNoToolkitWarnings(recorder.err());
    }
    // Runs the macro to its end: its exit code, with what it said on standard error. No step of these macros
    // asks for the screen's corner: the pointer, sampled all along, never goes there (a click stays where it
    // was posted until the next step moves on).
    std::pair<int, std::string> run(const std::string& name) {
        QuilloryProcess runner(home, {"--run", name});
        int atTheCorner = 0;
        EXPECT_TRUE(testing::pumpUntil([&] {
            if (pointer() == Point{0, 0}) ++atTheCorner;
            return runner.exited();
        }, 90s)) << runner.err();
        EXPECT_EQ(atTheCorner, 0) << "the run moved the pointer to the screen's corner";
        expectNoToolkitWarnings(runner.err());
        return {runner.exitCode(), runner.err()};
    }
    Point pointer() {
        ::Window r = 0, child = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(connection->display(), connection->root(), &r, &child, &x, &y, &wx, &wy, &mask);
        return {double(x), double(y)};
    }

    std::unique_ptr<atspi::AtspiTree> tree;
    std::unique_ptr<Program> program;
};

// --- GTK 4: GNOME's calculator -----------------------------------------------------------------------------------

class Calculator : public ToolkitApplications {
protected:
    void startCalculator(const std::string& mode, std::vector<std::pair<std::string, std::string>> environment = {}) {
        ASSERT_TRUE(installed("gnome-calculator")) << "gnome-calculator is missing: run scripts/setup";
        // One that publishes nothing is ready once shown.
        const bool published = std::ranges::find(environment, std::pair<std::string, std::string>{"GTK_A11Y", "none"}) == environment.end();
        environment.emplace_back("GSK_RENDERER", "cairo");
        start({"gnome-calculator", "--mode=" + mode}, std::move(environment), [&] {
            if (!published || mode == "keyboard") return testing::pumpFor(1500ms), true;
            return bool(button("="));
        });
    }
    // What the calculator's display shows, as it publishes it.
    bool shows(const std::string& result) {
        return testing::pumpUntil([&] { return bool(find([&](const AXElement& e) { return text(e, "AXValue") == result; })); }, 5s);
    }
};

TEST_F(Calculator, keysClickedInAGtk4WindowAreFoundAgainAfterTheWindowMovedAndTheModeChanged) {
    startCalculator("basic");
    auto recorder = startRecording("Product");
    for (const char* key : {"7", "×", "8", "="}) {
        SCOPED_TRACE(key);
        click(button(key));
    }
    ASSERT_TRUE(shows("56")) << "the calculator did not compute what was clicked";
    stopRecording(*recorder);
    EXPECT_TRUE(recorder->out().starts_with("Recorded Product (4 steps)\n")) << recorder->out();
    EXPECT_EQ(recorder->out().find("kept only"), std::string::npos) << "every key was found by element: " << recorder->out();

    // Elsewhere and larger, in the mode with more keys: each key lies somewhere else in the window.
    startCalculator("advanced");
    moveAndResize({{40, 60}, {700, 560}});
    auto [code, reason] = run("Product");
    EXPECT_EQ(code, 0) << reason;
    EXPECT_TRUE(shows("56"));

    // A mode without keys: the first step cannot be done, and the run says so.
    startCalculator("keyboard");
    std::tie(code, reason) = run("Product");
    EXPECT_EQ(code, 1);
    EXPECT_NE(reason.find("couldn't find"), std::string::npos) << reason;
}

TEST_F(Calculator, clicksInAnApplicationThatPublishesNothingAreKeptAtTheirPlace) {
    // GTK 4 with its accessibility switched off answers nothing about its window.
    startCalculator("basic");
    std::vector<Point> keys;
    for (const char* key : {"9", "×", "6", "="}) {
        auto f = frame(button(key));
        ASSERT_TRUE(f) << key;
        keys.push_back({f->midX(), f->midY()});
    }
    const auto placed = windowFrame();
    startCalculator("basic", {{"GTK_A11Y", "none"}});
    // Where the window manager put the first one (its height may differ by a few pixels: the keys still do).
    ASSERT_TRUE(windowFrame() && placed);
    ASSERT_EQ(windowFrame()->origin, placed->origin);
    auto recorder = startRecording("Blind");
    for (Point at : keys) clickAt(at);
    stopRecording(*recorder);
    EXPECT_NE(recorder->out().find("4 clicks kept only their place in the window"), std::string::npos) << recorder->out();

    // Replayed into the window where it was, the clicks do the work; the readable calculator shows it.
    startCalculator("basic");
    ASSERT_EQ(windowFrame()->origin, placed->origin);
    auto [code, reason] = run("Blind");
    EXPECT_EQ(code, 0) << reason;
    EXPECT_TRUE(shows("54"));
}

TEST_F(Calculator, aRecordingThatKeptNothingDoesNotRunAsIfItHad) {
    startCalculator("basic");
    auto recorder = startRecording("Nothing");
    stopRecording(*recorder);
    EXPECT_TRUE(recorder->out().starts_with("Recorded Nothing (0 steps)\n")) << recorder->out();
    auto [code, reason] = run("Nothing");
    EXPECT_EQ(code, 1);
    EXPECT_NE(reason.find("Nothing did not run: it has no steps\n"), std::string::npos) << reason;
}

// --- Qt 5: FeatherPad --------------------------------------------------------------------------------------------

class FeatherPad : public ToolkitApplications {
protected:
    void SetUp() override {
        ToolkitApplications::SetUp();
        document = home / "note.txt";
        config = home / "config";
    }
    // The editor on a fresh copy of the note; `toolbar` false turns the tool bar off in its own settings.
    void startEditor(bool toolbar) {
        ASSERT_TRUE(installed("featherpad")) << "featherpad is missing: run scripts/setup";
        // The editor writes its settings as it quits: the one before goes first.
        program.reset();
        std::ofstream(document) << "hello";
        std::filesystem::create_directories(config / "featherpad");
        std::ofstream(config / "featherpad" / "fp.conf")
            << "[window]\nnoToolbar=" << (toolbar ? "false" : "true") << "\nrememberWindowSize=false\n";
        start({"featherpad", "--standalone", document.string()}, {{"XDG_CONFIG_HOME", config.string()}},
              [&] { return bool(find([&](const AXElement& e) { return text(e, "AXRole") == "AXToolbar"; })); });
    }
    // The note as the editor saved it: it ends the last line.
    std::string saved() {
        std::string text = fileText(document);
        if (text.ends_with('\n')) text.pop_back();
        return text;
    }
    std::filesystem::path document, config;
};

TEST_F(FeatherPad, aToolbarButtonOfAQtWindowIsFoundAgainAndAHiddenToolbarIsNeverClicked) {
    startEditor(true);
    auto recorder = startRecording("Sign");
    pressKey(XK_End, XK_Control_L);
    ASSERT_TRUE(testing::typeAsAPerson(*connection, " world"));
    click(button("Save"));
    ASSERT_TRUE(testing::pumpUntil([&] { return saved() == "hello world"; })) << saved();
    stopRecording(*recorder);
    EXPECT_NE(recorder->out().find("Save"), std::string::npos) << recorder->out();
    EXPECT_EQ(recorder->out().find("kept only"), std::string::npos) << recorder->out();

    startEditor(true);
    moveAndResize({{420, 240}, {760, 420}});
    auto [code, reason] = run("Sign");
    EXPECT_EQ(code, 0) << reason;
    EXPECT_TRUE(testing::pumpUntil([&] { return saved() == "hello world"; })) << saved();

    // Turned off in its settings, the tool bar stays in the tree with no place: its Save is not clicked, nor the
    // screen's corner, and the run says why it stopped.
    startEditor(false);
    auto [hiddenCode, hiddenReason] = run("Sign");
    EXPECT_EQ(hiddenCode, 1);
    EXPECT_NE(hiddenReason.find("couldn't find the element"), std::string::npos) << hiddenReason;
    testing::pumpFor(500ms);
    EXPECT_EQ(saved(), "hello");
}

} // namespace
} // namespace quillory::x11
