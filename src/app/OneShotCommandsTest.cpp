// The recording and running commands in-process, on the simulated desktop and its virtual clock.

#include "app/AppContext.h"
#include "app/CommandLine.h"

#include "actions/TypedTextAction.h"
#include "actions/ManualWaitAction.h"
#include "app/testing/AppTesting.h"
#include "runner/MacroRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

namespace quillory {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t escapeKey = 53, keyB = 11;
constexpr std::uint64_t commandFlag = 0x100000;

constexpr std::string_view desktop = R"({
  "screens": [{"frame": [[0,0],[1440,900]], "visibleFrame": [[0,25],[1440,875]]}],
  "keyboardLayout": "us-ansi", "accessibilityTrusted": true,
  "apps": [{"bundleId": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app", "running": true,
            "pid": 501, "windows": [{"number": 12, "title": "Untitled", "frame": [[200,100],[800,600]]}]}],
  "frontmost": "com.example.notes"
})";

// A captured standard stream.
struct Stream {
    std::FILE* file = std::tmpfile();
    ~Stream() { std::fclose(file); }
    std::string text() const {
        std::fflush(file);
        std::rewind(file);
        std::string all;
        for (int c; (c = std::fgetc(file)) != EOF;) all.push_back(static_cast<char>(c));
        return all;
    }
};

struct OneShotCommands : ::testing::Test {
    sim::SimDesktop desk = [] {
        auto loaded = sim::SimDesktop::fromJson(desktop);
        if (!loaded) ADD_FAILURE() << loaded.error().describe();
        return loaded ? std::move(*loaded) : sim::SimDesktop();
    }();
    testing::SimulatedServices simulated{desk};
    platform::Platform& services = simulated.services;
    std::vector<std::string> console;
    AppContext app{services, {.console = [this](std::string_view line) { console.emplace_back(line); }}};
    Stream out, err;
    std::optional<int> status;

    OneShotCommands() { desk.loop().runUntilIdle(); }

    void start(std::vector<const char*> arguments) {
        auto line = parseCommandLine(arguments);
        ASSERT_TRUE(line) << line.error();
        runOneShots(app, line->oneShots, out.file, err.file, [this](int result) { status = result; });
    }
    void advance(Duration by) { desk.loop().advance(by); }
    void doubleEscape() {
        desk.user().press(escapeKey);
        advance(200ms);
        desk.user().press(escapeKey);
        advance(2s);
    }
    std::shared_ptr<Macro> macroNamed(std::string_view name) {
        for (const auto& m : app.store().macros.get())
            if (m->name.get() == name) return m;
        return nullptr;
    }
    std::shared_ptr<Macro> storedMacro(std::string name, ActionList steps) {
        app.store().addMacro(name);
        auto macro = macroNamed(name);
        macro->actions.set(std::move(steps));
        desk.loop().runUntilIdle();
        return macro;
    }
    std::u16string typedText() {
        std::u16string typed;
        for (const auto& posted : desk.eventPoster().postedEvents())
            if (posted.event.type == platform::SynthType::keyDown) typed += posted.event.unicode;
        return typed;
    }
};

TEST_F(OneShotCommands, recordStopsOnTheDoubleEscapeAndSavesTheReducedMacro) {
    start({"--record", "Bold"});
    advance(1s);
    ASSERT_FALSE(status);
    EXPECT_TRUE(app.store().isRecording.get());
    EXPECT_NE(err.text().find("Recording into Bold"), std::string::npos);

    desk.user().flags(commandFlag);
    desk.user().press(keyB, commandFlag);
    desk.user().flags(0);
    advance(1s);
    doubleEscape();
    ASSERT_EQ(status, 0) << err.text();
    EXPECT_FALSE(app.store().isRecording.get());
    const auto macro = macroNamed("Bold");
    ASSERT_TRUE(macro);
    EXPECT_EQ(macro->actions->size(), 1u);
    EXPECT_TRUE(out.text().starts_with("Recorded Bold (1 step)")) << out.text();
    EXPECT_EQ(out.text().find("Escape"), std::string::npos) << "the stop keys stay out: " << out.text();
}

TEST_F(OneShotCommands, recordSaysHowManyClicksKeptOnlyTheirPlace) {
    start({"--record", "Blank"});
    advance(1s);
    // The notes window shows nothing there: the click is kept at its place in the window.
    desk.user().click({400, 300});
    advance(1s);
    doubleEscape();
    ASSERT_EQ(status, 0) << err.text();
    EXPECT_TRUE(out.text().starts_with("Recorded Blank (1 step)\n")) << out.text();
    EXPECT_TRUE(out.text().ends_with("\n1 click kept only its place in the window: no element was found there\n")) << out.text();
}

TEST_F(OneShotCommands, interruptStopsTheRecordingLikeTheDoubleEscape) {
    start({"--record", "Quiet"});
    advance(1s);
    interruptOneShots(app);
    advance(1s);
    EXPECT_EQ(status, 0) << err.text();
    EXPECT_FALSE(app.store().isRecording.get());
    EXPECT_TRUE(macroNamed("Quiet"));
}

TEST_F(OneShotCommands, runExitsZeroWhenTheMacroFinishedAndLeavesTheSelectionAlone) {
    // This home never finished onboarding: the command runs all the same.
    ASSERT_FALSE(services.defaults.object("hasBeenLaunchedBefore-2"));
    storedMacro("Greet", {std::make_shared<TypedTextAction>(std::vector<std::string>{"hi"}, 0, std::nullopt,
                                                            std::nullopt)});
    storedMacro("Other", {});
    const auto selected = app.store().selectedMacroIndex();
    app.store().macros->front()->setKeyboardShortcut(Keystroke{KeyboardKey::g, {Modifier::command}});
    ASSERT_TRUE(app.undoManager.canUndo());
    start({"--run", "Greet"});
    advance(5s);
    ASSERT_EQ(status, 0) << err.text();
    EXPECT_EQ(out.text(), "Ran Greet\n");
    EXPECT_EQ(typedText(), u"hi");
    EXPECT_EQ(app.store().selectedMacroIndex(), selected);
    EXPECT_TRUE(app.undoManager.canUndo());
}

TEST_F(OneShotCommands, runExitsOneWithTheMessageWhenStopped) {
    storedMacro("Slow", {std::make_shared<ManualWaitAction>(3'000, std::nullopt, std::nullopt),
                         std::make_shared<TypedTextAction>(std::vector<std::string>{"late"}, 0, std::nullopt,
                                                           std::nullopt)});
    start({"--run", "Slow"});
    advance(1s);
    ASSERT_FALSE(status);
    EXPECT_TRUE(app.runner().isRunning);
    doubleEscape();
    advance(3s);
    ASSERT_EQ(status, 1);
    EXPECT_EQ(err.text(), "Slow stopped: the macro was aborted\n");
    EXPECT_EQ(typedText(), u"");
    EXPECT_EQ(out.text(), "");
}

TEST_F(OneShotCommands, runWaitsForEveryPassAndARepeatCountBelowOneRunsNothing) {
    auto thrice = storedMacro("Thrice", {std::make_shared<TypedTextAction>(std::vector<std::string>{"ab"}, 0,
                                                                           std::nullopt, std::nullopt),
                                         std::make_shared<ManualWaitAction>(2'000, std::nullopt, std::nullopt)});
    thrice->repeatCount = 3;
    start({"--run", "Thrice"});
    advance(3s);
    EXPECT_FALSE(status);
    advance(5s);
    ASSERT_EQ(status, 0) << err.text();
    EXPECT_EQ(typedText(), u"ababab");
    EXPECT_EQ(out.text(), "Ran Thrice\n");

    for (std::int64_t count : {0, -4}) {
        Stream nothingOut, nothingErr;
        thrice->repeatCount = count;
        status.reset();
        auto line = parseCommandLine(std::vector<const char*>{"--run", "Thrice"});
        runOneShots(app, line->oneShots, nothingOut.file, nothingErr.file, [this](int result) { status = result; });
        advance(1s);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(nothingErr.text(), "Thrice did not run: its repeat count is " + std::to_string(count) + "\n");
    }
    EXPECT_EQ(typedText(), u"ababab");
}

TEST_F(OneShotCommands, runOfAMacroWithNoStepsSaysSoAndFails) {
    storedMacro("Empty", {});
    start({"--run", "Empty"});
    advance(1s);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.text(), "Empty did not run: it has no steps\n");
    EXPECT_EQ(out.text(), "");
}

TEST_F(OneShotCommands, anInterruptStopsARunInsideADayLongWaitOrATenMegabyteText) {
    storedMacro("Day", {std::make_shared<ManualWaitAction>(86'400'000, std::nullopt, std::nullopt),
                        std::make_shared<TypedTextAction>(std::vector<std::string>{"late"}, 0, std::nullopt,
                                                          std::nullopt)});
    storedMacro("Long", {std::make_shared<TypedTextAction>(std::vector<std::string>{std::string(10'000'000, 'a')}, 0,
                                                           std::nullopt, std::nullopt)});
    for (const char* name : {"Day", "Long"}) {
        SCOPED_TRACE(name);
        Stream runOut, runErr;
        status.reset();
        desk.eventPoster().clearPostedEvents();
        auto line = parseCommandLine(std::vector<const char*>{"--run", name});
        runOneShots(app, line->oneShots, runOut.file, runErr.file, [this](int result) { status = result; });
        advance(2s);
        ASSERT_FALSE(status);
        interruptOneShots(app);
        advance(200ms);
        ASSERT_EQ(status, 1);
        EXPECT_EQ(runErr.text(), std::string(name) + " stopped: the macro was aborted\n");
        const auto postedAtStop = desk.eventPoster().postedEvents().size();
        advance(std::chrono::hours(25));
        EXPECT_EQ(desk.eventPoster().postedEvents().size(), postedAtStop);
        // Every key that went down came up again.
        std::int64_t held = 0;
        for (const auto& posted : desk.eventPoster().postedEvents()) {
            if (posted.event.type == platform::SynthType::keyDown) ++held;
            if (posted.event.type == platform::SynthType::keyUp) --held;
        }
        EXPECT_EQ(held, 0);
        EXPECT_FALSE(app.runner().isRunning);
    }
    EXPECT_EQ(typedText().find(u"late"), std::u16string::npos);
}

TEST_F(OneShotCommands, runOfAnUnknownMacroFailsAtOnce) {
    start({"--run", "Nothing"});
    advance(1s);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.text(), "There is no macro named Nothing\n");
}

TEST(CommandLineParsing, wordsThatAreNoOptionsAreOpenedByTheProgramAndTheLoginItemsWordIsNoFile) {
    const std::vector<const char*> arguments{"isAutoLaunched", "quillory://run-macro/x", "a.quillory"};
    const auto line = parseCommandLine(arguments);
    ASSERT_TRUE(line) << line.error();
    EXPECT_EQ(line->opened, (std::vector<std::string>{"quillory://run-macro/x", "a.quillory"}));
    EXPECT_TRUE(line->oneShots.empty());
}

TEST(CommandLineParsing, aFirstStartOpensFilesByTheirURLsAsALaterStartHandsThemOver) {
    EXPECT_EQ(openedURLs({"quillory://run-macro/x", "out/My macro.quillory", "/tmp/../tmp/a.quillory"}, "/home/me"),
              (std::vector<std::string>{"quillory://run-macro/x", "file:///home/me/out/My%20macro.quillory",
                                        "file:///tmp/a.quillory"}));
}

} // namespace
} // namespace quillory
