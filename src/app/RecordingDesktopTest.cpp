// `Quillory --record` and `--run` as a user runs them on the real desktop, against the GTK test application.

#include "platform/x11/testing/DesktopTesting.h"

#include "app/testing/QuilloryProcessTesting.h"
#ifdef QUILLORY_TESTS_READ_ATSPI
#include "platform/atspi/AtspiTree.h"
#include "platform/testing/TemporaryFolderTesting.h"
#endif

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quillory::x11 {
namespace {

using namespace std::chrono_literals;
using quillory::testing::fileText;
using quillory::testing::QuilloryProcess;

class RecordingDesktop : public testing::DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        home = homeFolder.path();
        ASSERT_FALSE(home.empty());
    }
    void TearDown() override {
        DesktopTest::TearDown();
        if (HasFailure()) homeFolder.keep();
    }
    // Starts `--record NAME` and waits until it records.
    std::unique_ptr<QuilloryProcess> startRecording(const std::string& name, std::chrono::milliseconds settle = 1500ms) {
        auto recorder = std::make_unique<QuilloryProcess>(home, std::vector<std::string>{"--record", name});
        EXPECT_TRUE(testing::pumpUntil([&] { return recorder->err().find("Recording into") != std::string::npos; }, 20s)) << recorder->err();
        // The taps are attached on the recorder's next turns.
        testing::pumpFor(settle);
        return recorder;
    }
    // A person's click on the widget: there, then down and up.
    void click(const std::string& widget) {
        const Point at = centre(widget);
        XTestFakeMotionEvent(connection->display(), -1, int(at.x), int(at.y), CurrentTime);
        XTestFakeButtonEvent(connection->display(), 1, True, CurrentTime);
        XTestFakeButtonEvent(connection->display(), 1, False, CurrentTime);
        XSync(connection->display(), False);
    }
    void pressKey(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(connection->display(), sym);
        XTestFakeKeyEvent(connection->display(), code, True, CurrentTime);
        XTestFakeKeyEvent(connection->display(), code, False, CurrentTime);
        XSync(connection->display(), False);
        std::this_thread::sleep_for(120ms);
    }
    // The double Escape, and the recorder's end. A slow machine can have the recorder's tap switched off for
    // answering late and on again; a person whose Escapes went unheard presses them again.
    void stopRecording(QuilloryProcess& recorder) {
        for (int attempt = 0; attempt < 3 && !recorder.exited(); ++attempt) {
            pressKey(XK_Escape);
            pressKey(XK_Escape);
            testing::pumpUntil([&] { return recorder.exited(); }, 10s);
        }
        ASSERT_TRUE(recorder.exited()) << recorder.err();
        EXPECT_EQ(recorder.exitCode(), 0) << recorder.err();
    }
    // Once the application's entry shows `text`: the recording, stopped, holds it, and its replay into the
    // application started afresh types it again.
    void expectRecordedAndReplayed(QuilloryProcess& recorder, const std::string& name, const std::string& text) {
        ASSERT_TRUE(testing::pumpUntil([&] { return app->lastLine("text ") == "text " + text; })) << app->lastLine("text ").value_or("");
        testing::pumpFor(800ms);
        stopRecording(recorder);
        EXPECT_NE(recorder.out().find(text), std::string::npos) << recorder.out();
        // The typed text alone: neither the stopping Escapes nor the focus their grab took and gave back.
        EXPECT_TRUE(recorder.out().starts_with("Recorded " + name + " (1 step)\n")) << recorder.out();
        app.reset();
        startApp();
        focusApp();
        QuilloryProcess run(home, {"--run", name});
        ASSERT_TRUE(testing::pumpUntil([&] { return run.exited(); }, 60s)) << run.err();
        EXPECT_EQ(run.exitCode(), 0) << run.err();
        EXPECT_TRUE(testing::pumpUntil([&] { return app->lastLine("text ") == "text " + text; })) << app->lastLine("text ").value_or("");
    }
    quillory::testing::TemporaryFolder homeFolder{"quillory-recording-"};
    std::filesystem::path home;
};

TEST_F(RecordingDesktop, aSentenceTypedOnAGermanLayoutIsRecordedAsTypedAndReplaysExactly) {
    ASSERT_TRUE(testing::loadLayout("de"));
    startApp();
    focusApp();
    const std::string sentence = "Grüße an user@example.org: {€} Straße";
    auto recorder = startRecording("German");
    ASSERT_TRUE(testing::typeAsAPerson(*connection, sentence));
    expectRecordedAndReplayed(*recorder, "German", sentence);
    testing::loadLayout("us");
}

TEST_F(RecordingDesktop, deadKeysAreRecordedAsTheCharactersTheyComposeAndReplayExactly) {
    ASSERT_TRUE(testing::loadLayout("de"));
    startApp();
    focusApp();
    // Acute and circumflex with a letter, and the circumflex alone (then space), as a German user types them.
    const std::string word = "Café Crêpe 2^3";
    auto recorder = startRecording("Accents");
    auto type = [&](const std::string& text) { ASSERT_TRUE(testing::typeAsAPerson(*connection, text)); };
    type("Caf");
    pressKey(XK_dead_acute);
    type("e Cr");
    pressKey(XK_dead_circumflex);
    type("epe 2");
    pressKey(XK_dead_circumflex);
    type(" 3");
    expectRecordedAndReplayed(*recorder, "Accents", word);
    testing::loadLayout("us");
}

TEST_F(RecordingDesktop, keysTypedIntoAPasswordEntryAreNotRecorded) {
    startApp();
    focusApp();
    auto recorder = startRecording("Secret");
    click("password");
    ASSERT_TRUE(testing::pumpUntil([&] { return app->hasLine("focus password"); }));
    testing::pumpFor(300ms);
    ASSERT_TRUE(testing::typeAsAPerson(*connection, "hunter2"));
    ASSERT_TRUE(testing::pumpUntil([&] { return app->hasLine("password 7"); }));
    click("entry");
    ASSERT_TRUE(testing::pumpUntil([&] { return app->lineCount() > 0 && app->lastLine("focus ") == "focus entry"; }));
    testing::pumpFor(300ms);
    ASSERT_TRUE(testing::typeAsAPerson(*connection, "visible"));
    ASSERT_TRUE(testing::pumpUntil([&] { return app->hasLine("text visible"); }));
    testing::pumpFor(800ms);
    stopRecording(*recorder);
    EXPECT_EQ(recorder->out().find("hunter"), std::string::npos) << recorder->out();
    EXPECT_NE(recorder->out().find("visible"), std::string::npos) << recorder->out();
    QuilloryProcess list(home, {"--list"});
    ASSERT_TRUE(testing::pumpUntil([&] { return list.exited(); }, 20s));
    EXPECT_EQ(list.out().find("hunter"), std::string::npos) << list.out();
}

// The secret is in no recorded step, listed nor stored.
void expectNoSecretKept(QuilloryProcess& recorder, const std::filesystem::path& home, const std::string& secret) {
    EXPECT_EQ(recorder.out().find(secret), std::string::npos) << recorder.out();
    QuilloryProcess list(home, {"--list"});
    ASSERT_TRUE(testing::pumpUntil([&] { return list.exited(); }, 20s));
    EXPECT_EQ(list.out().find(secret), std::string::npos) << list.out();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(fileText(entry.path()).find(secret), std::string::npos) << entry.path();
        }
    }
}

TEST_F(RecordingDesktop, aPasswordEntryFocusedBeforeTheRecordingStartsIsNotRecorded) {
    startApp();
    focusApp();
    click("password");
    ASSERT_TRUE(testing::pumpUntil([&] { return app->hasLine("focus password"); }));
    testing::pumpFor(300ms);
    auto recorder = startRecording("Focused");
    ASSERT_TRUE(testing::typeAsAPerson(*connection, "hunter2"));
    ASSERT_TRUE(testing::pumpUntil([&] { return app->hasLine("password 7"); }));
    click("entry");
    ASSERT_TRUE(testing::pumpUntil([&] { return app->lastLine("focus ") == "focus entry"; }));
    testing::pumpFor(300ms);
    ASSERT_TRUE(testing::typeAsAPerson(*connection, "visible"));
    ASSERT_TRUE(testing::pumpUntil([&] { return app->hasLine("text visible"); }));
    testing::pumpFor(800ms);
    stopRecording(*recorder);
    EXPECT_NE(recorder->out().find("visible"), std::string::npos) << recorder->out();
    expectNoSecretKept(*recorder, home, "hunter");
}

#ifdef QUILLORY_TESTS_READ_ATSPI
// A page's form fields, read through the accessibility tree as the program reads them.
class WebForm {
public:
    WebForm(X11Connection& connection, GLibDispatcher& dispatcher, const std::string& html)
        : tree_(atspi::AtspiTree::open(connection, dispatcher.mainQueue())),
          chromium_(std::make_unique<testing::ChromiumProcess>(html)) {}
    bool ready() const { return tree_ && chromium_->started(); }
    // The page's text field of that title, once Chromium has published it.
    platform::AXElement field(const std::string& title) {
        platform::AXElement found;
        testing::pumpUntil([&] { return bool(found = find(title)); }, 60s);
        return found;
    }
    std::string text(const platform::AXElement& e, std::string_view name) {
        auto v = tree_->attribute(e, name);
        auto* s = v ? std::get_if<std::string>(&*v) : nullptr;
        return s ? *s : "";
    }
    bool focused(const platform::AXElement& e) {
        auto v = tree_->attribute(e, "AXFocused");
        return v && std::get_if<bool>(&*v) && std::get<bool>(*v);
    }
    Point centre(const platform::AXElement& e) {
        auto frame = tree_->attribute(e, "AXFrame");
        if (!frame) return {};
        const Rect r = std::get<Rect>(*frame);
        return {r.midX(), r.midY()};
    }
    pid_t pid() const { return chromium_->pid(); }

private:
    platform::AXElement find(const std::string& title) {
        std::deque<platform::AXElement> queue{tree_->application(chromium_->pid())};
        for (int steps = 0; !queue.empty() && steps < 3000; ++steps) {
            auto e = queue.front();
            queue.pop_front();
            if (text(e, "AXRole") == "AXTextField" && text(e, "AXTitle") == title) return e;
            if (auto children = tree_->attribute(e, "AXChildren"))
                for (auto& c : std::get<std::vector<platform::AXElement>>(*children)) queue.push_back(c);
        }
        return {};
    }
    std::unique_ptr<atspi::AtspiTree> tree_;
    std::unique_ptr<testing::ChromiumProcess> chromium_;
};

std::string formPage(bool nameFirst) {
    const std::string name = "<p><label for=\"name\">Name</label> <input id=\"name\" size=\"30\"></p>";
    const std::string city = "<p><label for=\"city\">City</label> <input id=\"city\" size=\"30\"></p>";
    return "<!doctype html><html><head><title>Sign Up</title><style>body{font-size:20px} p{margin:24px}</style></head>"
           "<body><form>" + (nameFirst ? name + city : city + name) + "</form></body></html>";
}

// Chromium names a field by its label but relates it to none: the fields are found by those names, so that two
// fields that swapped places each get their own text.
TEST_F(RecordingDesktop, aWebFormsFieldsAreFoundByTheirLabelsAfterTheyTradePlaces) {
    if (!testing::ChromiumProcess::installed()) GTEST_SKIP() << "chromium is not installed";
    auto form = std::make_unique<WebForm>(*connection, dispatcher, formPage(true));
    ASSERT_TRUE(form->ready());
    auto name = form->field("Name"), city = form->field("City");
    ASSERT_TRUE(name && city) << "the page's fields never appeared on the bus, or untitled";
    auto clickAt = [&](Point at) {
        XTestFakeMotionEvent(connection->display(), -1, int(at.x), int(at.y), CurrentTime);
        XTestFakeButtonEvent(connection->display(), 1, True, CurrentTime);
        XTestFakeButtonEvent(connection->display(), 1, False, CurrentTime);
        XSync(connection->display(), False);
    };
    // The first click brings the window forward.
    clickAt(form->centre(name));
    ASSERT_TRUE(testing::pumpUntil([&] { return form->focused(name); }, 10s)) << "the page's field never took the focus";
    auto recorder = startRecording("Sign Up");
    clickAt(form->centre(name));
    testing::pumpFor(500ms);
    ASSERT_TRUE(testing::typeAsAPerson(*connection, "Ada"));
    clickAt(form->centre(city));
    testing::pumpFor(500ms);
    ASSERT_TRUE(testing::typeAsAPerson(*connection, "Paris"));
    ASSERT_TRUE(testing::pumpUntil([&] { return form->text(city, "AXValue") == "Paris"; })) << form->text(city, "AXValue");
    testing::pumpFor(800ms);
    stopRecording(*recorder);
    EXPECT_NE(recorder->out().find("Name"), std::string::npos) << recorder->out();
    EXPECT_NE(recorder->out().find("City"), std::string::npos) << recorder->out();

    form.reset();
    form = std::make_unique<WebForm>(*connection, dispatcher, formPage(false));
    ASSERT_TRUE(form->ready());
    name = form->field("Name"), city = form->field("City");
    ASSERT_TRUE(name && city);
    QuilloryProcess run(home, {"--run", "Sign Up"});
    ASSERT_TRUE(testing::pumpUntil([&] { return run.exited(); }, 60s)) << run.err();
    EXPECT_EQ(run.exitCode(), 0) << run.err();
    EXPECT_TRUE(testing::pumpUntil([&] { return form->text(name, "AXValue") == "Ada" && form->text(city, "AXValue") == "Paris"; }))
        << "name: " << form->text(name, "AXValue") << ", city: " << form->text(city, "AXValue");

    // A page whose second field is named otherwise: the run stops there and says why, rather than type into the
    // field in its place.
    form.reset();
    std::string renamed = formPage(true);
    renamed.replace(renamed.find(">City<"), 6, ">Town<");
    form = std::make_unique<WebForm>(*connection, dispatcher, renamed);
    ASSERT_TRUE(form->ready());
    auto town = form->field("Town");
    ASSERT_TRUE(town);
    QuilloryProcess failing(home, {"--run", "Sign Up"});
    ASSERT_TRUE(testing::pumpUntil([&] { return failing.exited(); }, 60s)) << failing.err();
    EXPECT_EQ(failing.exitCode(), 1) << failing.err();
    EXPECT_NE(failing.err().find("couldn't find the element"), std::string::npos) << failing.err();
    EXPECT_EQ(form->text(town, "AXValue"), "");
}
#endif

// Threads that keep the processors busy while they live, as a loaded machine is.
class BusyLoops {
public:
    explicit BusyLoops(unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            loops_.emplace_back([this] {
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyLoops() {
        stop_ = true;
        for (auto& loop : loops_) loop.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> loops_;
};

TEST_F(RecordingDesktop, clicksAsARecordingStartsUnderLoadAllReachTheApplication) {
    startApp();
    focusApp();
    // As many as the processors a desktop test counts for.
    BusyLoops load(4);
    std::size_t clicks = 0;
    // From the moment the recorder says it records to after its taps are certainly attached.
    for (auto delay : {0ms, 100ms, 300ms, 700ms, 1500ms}) {
        SCOPED_TRACE(::testing::Message() << "clicked " << delay.count() << " ms after the start");
        auto recorder = startRecording("Start", delay);
        click("Click Me");
        ++clicks;
        ASSERT_TRUE(testing::pumpUntil([&] {
            const auto lines = app->lines();
            return std::size_t(std::count(lines.begin(), lines.end(), "clicked Click Me")) == clicks;
        }, 10s)) << "the application never acted on the click";
        testing::pumpFor(1000ms);
        stopRecording(*recorder);
        if (delay >= 1500ms) {
            EXPECT_NE(recorder->out().find("Click Me"), std::string::npos) << recorder->out();
        }
    }
}

TEST_F(RecordingDesktop, startingARecordingTakesNoGrabAndLeavesTheFocusAndThePointerWhereTheyAre) {
    startApp();
    focusApp();
    Display* display = connection->display();
    const ::Window root = connection->root();
    auto pointer = [&] {
        ::Window r = 0, child = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(display, root, &r, &child, &x, &y, &wx, &wy, &mask);
        return std::pair{x, y};
    };
    const ::Window active = appWindow();
    ASSERT_TRUE(testing::pumpUntil([&] { return activeWindow(*connection) == active; }));
    const auto at = pointer();
    auto recorder = std::make_unique<QuilloryProcess>(home, std::vector<std::string>{"--record", "Quiet"});
    // Every few milliseconds from the program's start until well after it records: a grab of its own would make
    // ours fail, and a window of its own or a posted move would show in the active window or the pointer.
    int probes = 0;
    std::optional<std::chrono::steady_clock::time_point> recording;
    while (!recording || std::chrono::steady_clock::now() - *recording < 2s) {
        if (!recording && recorder->err().find("Recording into") != std::string::npos) recording = std::chrono::steady_clock::now();
        ASSERT_EQ(XGrabPointer(display, root, False, 0, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime), GrabSuccess) << "probe " << probes;
        XUngrabPointer(display, CurrentTime);
        ASSERT_EQ(XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess) << "probe " << probes;
        XUngrabKeyboard(display, CurrentTime);
        XSync(display, False);
        ASSERT_EQ(activeWindow(*connection), active) << "probe " << probes;
        ASSERT_EQ(pointer(), at) << "probe " << probes;
        ++probes;
        testing::pumpFor(5ms);
        ASSERT_FALSE(recorder->exited()) << recorder->err();
    }
    stopRecording(*recorder);
}

TEST_F(RecordingDesktop, aMenuItemChosenUnderLoadIsRecordedEveryTime) {
    startApp();
    focusApp();
    auto count = [&](const std::string& prefix) {
        const auto lines = app->lines();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); });
    };
    // Loaded, the recorder reads each event some uneven time after it happened; the click that opened the menu
    // and the item chosen must both stay in the recording, in their order.
    BusyLoops load(8);
    auto recorder = startRecording("Chosen");
    constexpr int rounds = 8;
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        const auto inserts = count("geometry menu-item Insert "), signatures = count("geometry menu-item Signature ");
        click("Edit");
        ASSERT_TRUE(testing::pumpUntil([&] { return count("geometry menu-item Insert ") > inserts; }));
        testing::pumpFor(200ms);
        const Point insert = centre("menu-item Insert");
        XTestFakeMotionEvent(connection->display(), -1, int(insert.x), int(insert.y), CurrentTime);
        XSync(connection->display(), False);
        ASSERT_TRUE(testing::pumpUntil([&] { return count("geometry menu-item Signature ") > signatures; }));
        testing::pumpFor(200ms);
        // As the scripted user chooses it.
        testing::clickAsAPerson(*connection, centre("menu-item Signature"));
        ASSERT_TRUE(testing::pumpUntil([&] { return count("menu Signature") == round; }, 10s));
        testing::pumpFor(300ms);
    }
    testing::pumpFor(800ms);
    stopRecording(*recorder);
    const std::string steps = recorder->out();
    int chosen = 0;
    for (auto at = steps.find("Signature"); at != std::string::npos; at = steps.find("Signature", at + 1)) ++chosen;
    EXPECT_EQ(chosen, rounds) << steps;
}

TEST_F(RecordingDesktop, theDoubleEscapeStopsARecordingWhileAMenuIsOpen) {
    startApp();
    focusApp();
    auto recorder = startRecording("Menu");
    const Point edit = centre("Edit");
    XTestFakeMotionEvent(connection->display(), -1, int(edit.x), int(edit.y), CurrentTime);
    XTestFakeButtonEvent(connection->display(), 1, True, CurrentTime);
    XTestFakeButtonEvent(connection->display(), 1, False, CurrentTime);
    XSync(connection->display(), False);
    ASSERT_TRUE(testing::pumpUntil([&] { return app->lastLine("geometry menu-item Clear Text").has_value(); }));
    testing::pumpFor(300ms);
    // The first Escape closes the menu, which held the keyboard; the second ends the recording.
    stopRecording(*recorder);
}

} // namespace
// A password manager's auto-type: the click into the field and the keys at 5 ms each, all at once, three times.
TEST_F(RecordingDesktop, aClickAndFastTypingAtOnceKeepThePasswordOut) {
    startApp();
    focusApp();
    auto recorder = startRecording("AutoType");
    // As on a loaded machine, where the focus change crosses the bus late.
    BusyLoops load(8);
    for (int round = 1; round <= 3; ++round) {
        click("entry");
        ASSERT_TRUE(testing::pumpUntil([&] { return app->lastLine("focus ") == "focus entry"; }));
        testing::pumpFor(300ms);
        const auto before = app->lastLine("password ");
        click("password");
        ASSERT_TRUE(testing::typeAsAPerson(*connection, "hunter2", 5ms));
        // The application may take the first key before the click's focus: the rest is the secret.
        ASSERT_TRUE(testing::pumpUntil([&] { return app->lastLine("password ") != before; })) << round;
        testing::pumpFor(500ms);
    }
    click("entry");
    ASSERT_TRUE(testing::pumpUntil([&] { return app->lastLine("focus ") == "focus entry"; }));
    testing::pumpFor(300ms);
    ASSERT_TRUE(testing::typeAsAPerson(*connection, "visible"));
    ASSERT_TRUE(testing::pumpUntil([&] { return app->lastLine("text ").value_or("").ends_with("visible"); }));
    testing::pumpFor(800ms);
    stopRecording(*recorder);
    EXPECT_NE(recorder->out().find("visible"), std::string::npos) << recorder->out();
    expectNoSecretKept(*recorder, home, "unter");
}

} // namespace quillory::x11
