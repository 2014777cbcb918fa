#include "recording/ElementClickRecorder.h"

#include "actions/BrowserClickAction.h"
#include "actions/SystemClickAction.h"
#include "browser/BrowserEventListener.h"
#include "browser/WebServer.h"
#include "model/MacroSaver.h"
#include "model/UndoManager.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimHttpServer.h"
#include "recording/testing/ReductionTesting.h"
#include "model/testing/MacroSaverTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using namespace reductiontest;

using quillory::testing::CountingSaver;

struct ClickTargetRecording : ::testing::Test, StageServices {
    sim::SimDesktop desk;
    ManualRunLoop& loop = desk.loop();
    SystemEventListener systemEvents{desk.eventTaps(), desk.accessibility(), loop, log,
                                     [](const platform::RawEvent&) { return std::shared_ptr<SystemEvent>(); }};
    sim::SimHttpServer server;
    WebServer webServer{{server, loop, log, desk.bundle(), [] { return std::set<ExtensionSupportedBrowser>(); },
                         [](const std::set<ExtensionSupportedBrowser>&) {}, 6408}};
    BrowserEventListener browserEvents{webServer};
    CountingSaver saver;
    UndoManager undo{loop};
    std::unique_ptr<ElementClickRecorder> recorder;
    std::vector<std::shared_ptr<Action>> delivered;
    int completions = 0;

    ClickTargetRecording() {
        recorder = std::make_unique<ElementClickRecorder>(ElementClickRecorder::Services{
            systemEvents, browserEvents, loop, loop, services, MacroContext{loop, saver, undo}});
        // Well past the creation time, which a first Escape is measured from.
        loop.advance(1s);
    }

    void start() {
        recorder->start([this](std::shared_ptr<Action> step) {
            ++completions;
            delivered.push_back(std::move(step));
        });
    }
    std::chrono::microseconds now() const {
        return std::chrono::duration_cast<std::chrono::microseconds>(loop.wallNow() - origin);
    }
    void pressAt(AccessibilityDataType data, Point window = {}) {
        for (std::uint32_t type : {1u, 2u}) {
            auto c = click(type, now(), data);
            c->windowLocation = window;
            recorder->handleSystemEvent(c);
        }
    }
    void escape() { recorder->handleSystemEvent(key(KeyboardKey::escape, now())); }
};

TEST_F(ClickTargetRecording, aClickThenADoubleEscapeWithin100msDeliversThatClick) {
    start();
    pressAt(identified(notesApp, AccessibilityRole::button, "AXTitle", "Save"));
    loop.advance(50ms);
    escape();
    loop.advance(50ms);
    escape();
    ASSERT_EQ(completions, 1);
    ASSERT_NE(delivered[0], nullptr);
    const auto& step = dynamic_cast<const SystemClickAction&>(*delivered[0]);
    EXPECT_EQ(step.elementClickTarget()->attributeIdentifier.value, "Save");
    EXPECT_FALSE(recorder->isRecording.get());
    EXPECT_EQ(recorder->macro->actions.get(), std::vector<std::shared_ptr<Action>>{delivered[0]});
}

TEST_F(ClickTargetRecording, escapesOnlyStopWithin499msOfTheOneBefore) {
    start();
    escape();
    loop.advance(500ms);
    escape();
    EXPECT_EQ(completions, 0);
    loop.advance(499ms);
    escape();
    EXPECT_EQ(completions, 1);
    // Nothing was clicked, and typing is never captured.
    EXPECT_EQ(delivered[0], nullptr);
}

TEST_F(ClickTargetRecording, theTickKeepsTheLastClickStepAndIgnoresOtherKinds) {
    start();
    pressAt(AccessibilityDataType::generic(notesApp));
    loop.advance(500ms);
    auto first = recorder->candidateAction.get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->actionType(), ActionType::systemClick);

    // A Dock icon reduces to an activation, which is no candidate.
    DockItemAccessibilityData dock;
    dock.dockItemName = "Mail";
    dock.appBundleIdentifier = "com.example.mail";
    loop.advance(1s);
    pressAt({AccessibilityDataType::DockItem{dock}});
    loop.advance(500ms);
    EXPECT_EQ(recorder->candidateAction.get(), first);

    // The page's report of a click stands for the system's.
    loop.advance(1s);
    pressAt(AccessibilityDataType::generic(chromeApp), {5, 5});
    auto page = browserRecord<BrowserClickStructuralNodeEvent>(now());
    page->windowRelativeLocation = {6, 5};
    page->browserTabInfo.url = *boost::urls::parse_uri_reference("https://shop.example/");
    recorder->handleBrowserEvent(page);
    recorder->stop();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0]->actionType(), ActionType::browserClick);
    // After stop nothing is captured, and a restart keeps showing the last candidate in the scratch macro.
    start();
    pressAt(AccessibilityDataType::generic(notesApp));
    EXPECT_EQ(recorder->candidateAction.get(), nullptr);
    EXPECT_EQ(recorder->macro->actions.get(), std::vector<std::shared_ptr<Action>>{delivered[0]});
}

TEST_F(ClickTargetRecording, eachStopUndoesItsOwnRegistrationOnce) {
    const auto counts = [this] {
        return std::vector<std::int64_t>{systemEvents.retainCount(SystemEventCategory::keyPress),
                                         systemEvents.retainCount(SystemEventCategory::click),
                                         systemEvents.retainCount(SystemEventCategory::modifiersChanged)};
    };
    const auto before = counts();
    start();
    EXPECT_EQ(counts(), (std::vector<std::int64_t>{1, 1, 1}));
    // A start while live drops the old completion uncalled and registers anew.
    recorder->start([this](std::shared_ptr<Action>) { completions += 10; });
    EXPECT_EQ(counts(), (std::vector<std::int64_t>{1, 1, 1}));
    recorder->stop();
    EXPECT_EQ(completions, 10);
    start();
    recorder->stop();
    recorder->stop();
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(completions, 12);
}

} // namespace
} // namespace quillory
