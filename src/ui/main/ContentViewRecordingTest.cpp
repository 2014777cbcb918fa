// Recording from the main window and the element-click bar, on the simulated desktop.

#include "input/KeystrokeSystemEvent.h"
#include "recording/ElementClickRecorder.h"
#include "recording/MacroRecorder.h"
#include "ui/main/testing/ContentViewTesting.h"

#include "actions/TypedTextAction.h"
#include "model/Macro.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using namespace std::chrono_literals;
using testing::ContentViewHarness;

std::shared_ptr<Action> typedStep(std::string text) {
    return std::make_shared<TypedTextAction>(std::vector<std::string>{std::move(text)}, 0, std::nullopt, std::nullopt);
}

struct Recording : ::testing::Test, ContentViewHarness {
    Recording() {
        view->setUp();
        loop.runUntilIdle();
        empty = addMacro("Empty");
        full = addMacro("Full", {typedStep("x")});
        select("Empty");
    }
    void hold(ModifierSet modifiers) {
        eventListener.handleEvent(std::make_shared<ModifiersChangedSystemEvent>(12, SystemTime{}, AccessibilityDataType{},
                                                                                std::move(modifiers)));
    }
    std::shared_ptr<Macro> empty, full;
};

TEST_F(Recording, theStartWaitsUntilOnlyCapsLockIsHeld) {
    hold({Modifier::command, Modifier::alt});
    send(command::StartRecording{});
    loop.advance(350ms);
    EXPECT_FALSE(store->isRecording.get());
    EXPECT_TRUE(controller.calls.empty());
    hold({Modifier::capsLock});
    loop.advance(100ms);
    EXPECT_TRUE(store->isRecording.get());
    EXPECT_EQ(controller.calls, std::vector<std::string>{"enter 500x300"});
}

TEST_F(Recording, theRerecordWarningAsksOncePerStartUntilItsBoxIsTicked) {
    select("Full");
    // Held modifiers delay the warning too; the delayed start still asks.
    hold({Modifier::shift});
    send(command::StartRecording{});
    hold({});
    loop.advance(100ms);
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->spec.messageText, "Are you sure you want to re-record this macro?");
    EXPECT_EQ(sheet()->spec.informativeText, "This will overwrite the existing macro.");
    EXPECT_EQ(sheet()->spec.buttons, (std::vector<std::string>{"Re-record", "Cancel"}));
    EXPECT_EQ(sheet()->spec.checkboxTitle, "Don't show this message again");
    EXPECT_EQ(sheet()->sheetWindow, 7);
    alerts.press("Cancel", platform::CheckState::on);
    loop.runUntilIdle();
    EXPECT_FALSE(store->isRecording.get());
    EXPECT_EQ(full->actions->size(), 1u);
    EXPECT_EQ(platform::boolean(desk.defaults(), "hasSuppressedRerecordWarningAlert"), true);

    send(command::StartRecording{});
    EXPECT_FALSE(sheet());
    EXPECT_TRUE(store->isRecording.get());
    EXPECT_TRUE(full->actions->empty());
}

TEST_F(Recording, reRecordConfirmedRecordsAndWithoutAWindowNothingStarts) {
    select("Full");
    send(command::StartRecording{});
    alerts.press("Re-record");
    loop.runUntilIdle();
    EXPECT_TRUE(store->isRecording.get());
    send(command::StopRecording{});

    controller.hasWindow = false;
    full->actions.set({typedStep("y")});
    send(command::StartRecording{});
    EXPECT_FALSE(sheet());
    EXPECT_FALSE(store->isRecording.get());
}

TEST_F(Recording, startAndStopRunTheirStepsInOrderAndASecondStartChangesNothing) {
    empty->name = store->nextUntitledMacroName();
    const auto defaultName = empty->name.get();
    send(command::StartRecording{});
    ASSERT_TRUE(store->isRecording.get());
    EXPECT_EQ(broadcasts, std::vector<std::string>{"recording starting"});
    EXPECT_EQ(versionChecks, 1);
    EXPECT_EQ(empty->startingAppBundleID.get(), "com.example.notes");
    EXPECT_FALSE(view->isFrameMinSizeRestricted.get());
    const auto started = empty->startedRecordingAt.get();

    loop.advance(1s);
    send(command::StartRecording{});
    EXPECT_EQ(empty->startedRecordingAt.get(), started);
    EXPECT_EQ(std::ranges::count(controller.calls, std::string("enter 500x300")), 1);

    bool recordingAtExit = true;
    std::optional<Uuid> lastRecordedAtExit;
    controller.onCall = [&](const std::string& call) {
        if (call != "exit") return;
        recordingAtExit = store->isRecording.get();
        lastRecordedAtExit = store->lastRecordedMacroID.get();
    };
    send(command::StopRecording{});
    EXPECT_EQ(broadcasts, (std::vector<std::string>{"recording starting", "recording stopping"}));
    EXPECT_FALSE(recordingAtExit) << "the recorder stops before the window comes back";
    EXPECT_FALSE(lastRecordedAtExit) << "the last recorded macro is noted last";
    EXPECT_EQ(store->lastRecordedMacroID.get(), empty->id());
    EXPECT_TRUE(empty->stoppedRecordingAt.get());
    EXPECT_EQ(empty->name.get(), defaultName) << "no steps, so the default name stays";
    EXPECT_EQ(controller.calls.back(), "exit");
    loop.advance(999ms);
    EXPECT_FALSE(view->isFrameMinSizeRestricted.get());
    loop.advance(1ms);
    EXPECT_TRUE(view->isFrameMinSizeRestricted.get());

    // A stop without a recording does nothing.
    send(command::StopRecording{});
    EXPECT_EQ(broadcasts.size(), 2u);
}

TEST_F(Recording, aStopNamesTheMacroAndCachesIconsFromTheStepsOfItsFinalReduction) {
    empty->name = store->nextUntitledMacroName();
    const auto defaultName = empty->name.get();
    send(command::StartRecording{});
    const AccessibilityApp notes{"Notes", "com.example.notes"};
    for (const auto key : {KeyboardKey::h, KeyboardKey::i}) {
        eventListener.handleEvent(
            std::make_shared<KeystrokeSystemEvent>(10, loop.wallNow(), AccessibilityDataType::generic(notes), key));
        loop.advance(50ms);
    }
    // Before the throttle's tick: only the stop's own reduction makes the steps.
    send(command::StopRecording{});
    ASSERT_EQ(empty->actions->size(), 1u);
    EXPECT_EQ(empty->name.get(), "Type \"hi\"") << "was " << defaultName;
    EXPECT_EQ(cachedIcons, std::vector<std::string>{"com.example.notes"});
}

TEST_F(Recording, aStopActsOnTheRecordedMacroWhenTheSelectionMovedMeanwhile) {
    empty->name = store->nextUntitledMacroName();
    send(command::StartRecording{});
    eventListener.handleEvent(std::make_shared<KeystrokeSystemEvent>(
        10, loop.wallNow(), AccessibilityDataType::generic(AccessibilityApp{"Notes", "com.example.notes"}), KeyboardKey::h));
    // An import arriving meanwhile selects the new macro.
    auto imported = addMacro("Imported");
    select("Imported");
    send(command::StopRecording{});
    EXPECT_EQ(empty->name.get(), "Type \"h\"");
    EXPECT_TRUE(empty->stoppedRecordingAt.get());
    EXPECT_EQ(store->lastRecordedMacroID.get(), empty->id());
    EXPECT_EQ(imported->name.get(), "Imported");
    EXPECT_FALSE(imported->stoppedRecordingAt.get());
}

TEST_F(Recording, theSuggestedNameIsStoredNotOnlyShown) {
    storeHarness.files.createDirectories(storeHarness.defaultFolder());
    empty->name = store->nextUntitledMacroName();
    send(command::StartRecording{});
    eventListener.handleEvent(std::make_shared<KeystrokeSystemEvent>(
        10, loop.wallNow(), AccessibilityDataType::generic(AccessibilityApp{"Notes", "com.example.notes"}), KeyboardKey::h));
    send(command::StopRecording{});
    storeHarness.loop.runUntilIdle();
    loop.runUntilIdle();
    const auto stored = storeHarness.openedText(storeHarness.storePath());
    EXPECT_NE(stored.find("Type \\\"h\\\""), std::string::npos) << stored;
}

TEST_F(Recording, theBarGrowsAsTheRecordersStepsArrive) {
    send(command::StartRecording{});
    recorder().runReduction(true);
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"enter 500x300", "expand"}));
}

TEST_F(Recording, aBarEnteredWithinASecondOfTheLastKeepsItsSize) {
    send(command::StartRecording{});
    send(command::StopRecording{});
    loop.advance(500ms);
    send(command::StartRecording{});
    loop.advance(2s);
    EXPECT_FALSE(view->isFrameMinSizeRestricted.get());
}

TEST_F(Recording, theElementClickBarShrinksTheWindowAndAnEmptyCaptureLeavesTheStep) {
    select("Full");
    const auto step = full->actions->front();
    send(command::StartElementClickRecorder{step->id()});
    EXPECT_TRUE(clickRecorder().isRecording.get());
    EXPECT_EQ(controller.calls, std::vector<std::string>{"enter 500x150"});
    // No recording of either kind starts meanwhile.
    send(command::StartRecording{});
    send(command::StartElementClickRecorder{step->id()});
    EXPECT_FALSE(store->isRecording.get());
    EXPECT_EQ(controller.calls.size(), 1u);

    view->stopAnyRecording();
    loop.runUntilIdle();
    EXPECT_FALSE(clickRecorder().isRecording.get());
    EXPECT_EQ(controller.calls.back(), "exit");
    EXPECT_EQ(full->actions->front(), step);
    loop.advance(1s);
    EXPECT_TRUE(view->isFrameMinSizeRestricted.get());
}

TEST_F(Recording, aCapturedTargetReplacesExactlyThatStep) {
    select("Full");
    full->actions.set({typedStep("one"), typedStep("two")});
    const auto second = full->actions.get()[1];
    const auto replacement = typedStep("three");
    view->finishElementClickRecording(replacement, second->id());
    EXPECT_EQ(full->actions.get()[1], replacement);
    EXPECT_EQ(full->actions->size(), 2u);
    // A step that is gone leaves the macro as it was.
    view->finishElementClickRecording(typedStep("four"), Uuid::random());
    EXPECT_EQ(full->actions.get()[1], replacement);
}

} // namespace
} // namespace quillory
