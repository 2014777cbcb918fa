#include "app/ContentViewWindowController.h"

#include "actions/ManualWaitAction.h"
#include "model/Macro.h"
#include "model/MacroSaver.h"
#include "model/UndoManager.h"
#include "platform/EventTapHost.h"
#include "platform/sim/SimDesktop.h"
#include "model/testing/MacroSaverTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using platform::ActivationPolicy;
using platform::LocalEvent;
using platform::ViewKind;
using platform::ViewNode;

using quillory::testing::CountingSaver;

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override { controller = makeController(); }

    std::unique_ptr<ContentViewWindowController> makeController() {
        return std::make_unique<ContentViewWindowController>(
            ContentViewWindowController::Services{
                .shell = desk.shell(),
                .screens = desk.screens(),
                .mainQueue = desk.loop(),
                .checkExtensionVersion = [this](ExtensionSupportedBrowser b) { checks.push_back(b); },
            },
            MainWindowContent{.render = [] { return content(); },
                              .setWindowController = [this](MainWindowController* c) { attached = c; }});
    }

    // A title field and a button, as the main window's views give them.
    static ViewNode content() {
        ViewNode root{.kind = ViewKind::vstack, .id = "root"};
        root.children.push_back({.kind = ViewKind::textField, .id = "title"});
        root.children.push_back({.kind = ViewKind::button, .id = "record"});
        return root;
    }

    sim::SimWindow& window() { return *desk.windows().window(controller->window()->windowNumber()); }
    Rect visibleFrame() { return desk.screens().screens().front().visibleFrame; }
    Rect frame() { return window().frame(); }

    // A macro of `sizes.size()` groups, each holding that many steps of its own application.
    std::shared_ptr<Macro> macroOfGroups(std::vector<int> sizes) {
        std::vector<std::shared_ptr<Action>> steps;
        for (std::size_t g = 0; g < sizes.size(); ++g)
            for (int i = 0; i < sizes[g]; ++i)
                steps.push_back(std::make_shared<ManualWaitAction>(
                    0, AccessibilityApp{"App", "com.example.app" + std::to_string(g)}, std::nullopt));
        auto macro = Macro::make(MacroContext{desk.loop(), saver, undo}, "Recorded", std::move(steps), 1);
        EXPECT_EQ(macro->appScopeActionGroups().size(), sizes.size());
        return macro;
    }

    void expectNormalForm() {
        const auto s = window().settings();
        EXPECT_EQ(s.style, ContentViewWindowController::normalStyle);
        EXPECT_EQ(s.level, platform::level::normal);
        EXPECT_EQ(s.behavior, platform::collection::none);
        EXPECT_FALSE(s.movableByBackground);
        EXPECT_TRUE(s.opaque);
        EXPECT_EQ(s.background, "secondaryBackground");
    }

    sim::SimDesktop desk;
    CountingSaver saver;
    UndoManager undo{desk.loop()};
    std::vector<ExtensionSupportedBrowser> checks;
    MainWindowController* attached = nullptr;
    std::unique_ptr<ContentViewWindowController> controller;
};

using Browsers = std::vector<ExtensionSupportedBrowser>;
constexpr auto chrome = ExtensionSupportedBrowser::chrome;
constexpr auto firefox = ExtensionSupportedBrowser::firefox;

TEST_F(MainWindow, creatingTheControllerShowsTheCentredNormalWindowWithItsContentBeforeShow) {
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(frame(), platform::centeredFrame(visibleFrame(), {700, 500}));
    expectNormalForm();
    EXPECT_TRUE(window().settings().titlebarTransparent);
    EXPECT_EQ(attached, controller.get());
    ASSERT_NE(controller->window()->content(), nullptr);
    EXPECT_NE(controller->window()->content()->find("title"), nullptr);
    // Creation alone changes neither the policy nor starts the version checks.
    EXPECT_EQ(desk.appHost().activationPolicy(), ActivationPolicy::accessory);
    EXPECT_TRUE(checks.empty());
    controller.reset();
    EXPECT_EQ(attached, nullptr);
}

TEST_F(MainWindow, showAndCloseSwitchThePolicyAndShowBringsBackTheSameWindowEndingAnyEditing) {
    const auto number = controller->window()->windowNumber();
    window().makeFirstResponder("title");
    controller->show();
    EXPECT_EQ(desk.appHost().activationPolicy(), ActivationPolicy::regular);
    EXPECT_EQ(checks, (Browsers{chrome, firefox}));
    EXPECT_EQ(window().firstResponder(), std::nullopt);

    ASSERT_TRUE(desk.windows().closeByUser(number));
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(desk.appHost().activationPolicy(), ActivationPolicy::accessory);

    window().makeFirstResponder("title");
    controller->show();
    EXPECT_EQ(controller->window()->windowNumber(), number);
    EXPECT_TRUE(window().isVisible());
    EXPECT_NE(controller->window()->content()->find("title"), nullptr);
    EXPECT_EQ(desk.appHost().activationPolicy(), ActivationPolicy::regular);
    EXPECT_EQ(checks, (Browsers{chrome, firefox, chrome, firefox}));
    EXPECT_EQ(window().firstResponder(), std::nullopt);
}

TEST_F(MainWindow, theBarSitsTenPointsFromTheRightAndThirtyThreeBelowTheTopInTruncatedSizes) {
    struct Case {
        double width, height;
        Rect bar;
    };
    for (const Case& c : {Case{500, 300, {{930, 567}, {500, 300}}}, Case{500, 150, {{930, 717}, {500, 150}}},
                          Case{500.9, 150.7, {{930, 717}, {500, 150}}}}) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        controller = makeController();
        const Rect normal = frame();
        controller->enterCompactMode(c.width, c.height);
        EXPECT_EQ(frame(), c.bar);
        EXPECT_EQ(window().animations().back(), (sim::SimWindow::FrameAnimation{normal, c.bar}));
        const auto s = window().settings();
        EXPECT_EQ(s.style, platform::style::fullSizeContentView);
        EXPECT_EQ(s.level, 24);
        EXPECT_EQ(s.behavior, platform::collection::canJoinAllSpaces | platform::collection::fullScreenAuxiliary);
        EXPECT_TRUE(s.movableByBackground);
        EXPECT_FALSE(s.opaque);
        EXPECT_EQ(s.background, "clear");
        EXPECT_TRUE(window().isVisible());
        EXPECT_EQ(desk.appHost().activationPolicy(), ActivationPolicy::regular);
        EXPECT_EQ(controller->previousNormalWindowFrame(), normal);
    }
}

TEST_F(MainWindow, theBarGrowsDownToHalfTheVisibleHeightOnlyWhenTheStepsNoLongerFit) {
    ASSERT_EQ(visibleFrame().size.height, 875);  // half: 437.5
    struct Case {
        double barHeight;
        std::vector<int> groups;
        double grownHeight;  // the bar's height afterwards
    };
    const Case cases[] = {
        {300, {2, 3}, 300},        // rows 7, 235 needed: fits
        {300, {4, 6}, 437.5},      // rows 12, 360 needed: grows to half
        {200, {1}, 200},           // rows 2, 110 needed
        {437.5, {50, 50}, 437.5},  // already half the height
        {500, {50, 50}, 500},      // taller than half: never shrinks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "bar " << c.barHeight << ", " << c.groups.size() << " groups");
        controller = makeController();
        controller->enterCompactMode(500, c.barHeight);
        const Rect bar = frame();
        controller->expandCompactWindow(*macroOfGroups(c.groups));
        EXPECT_EQ(frame().size, (Size{500, c.grownHeight}));
        EXPECT_EQ(frame().maxY(), bar.maxY()) << "the top edge stays";
        EXPECT_EQ(frame().minX(), bar.minX());
    }
}

TEST_F(MainWindow, leavingTheBarRestoresTheNormalFrameEvenAfterASecondEntry) {
    const Rect normal = frame();
    controller->enterCompactMode(500, 300);
    controller->enterCompactMode(500, 150);
    EXPECT_EQ(controller->previousNormalWindowFrame(), normal);
    controller->exitCompactMode();
    EXPECT_EQ(frame(), normal);
    expectNormalForm();
    EXPECT_TRUE(window().isVisible());
    // The frame stays remembered, and leaving changes no policy.
    EXPECT_EQ(controller->previousNormalWindowFrame(), normal);
    EXPECT_EQ(desk.appHost().activationPolicy(), ActivationPolicy::regular);

    // A later recording remembers the frame the window has by then.
    const Rect moved{{100, 120}, {800, 600}};
    window().setFrame(moved);
    controller->enterCompactMode(500, 300);
    controller->exitCompactMode();
    EXPECT_EQ(frame(), moved);
}

TEST_F(MainWindow, leavingABarThatWasNeverEnteredKeepsTheFrameButRestoresTheNormalForm) {
    const Rect now{{40, 60}, {500, 300}};
    window().setFrame(now);
    window().setLevel(24);
    window().setOpaque(false);
    controller->exitCompactMode();
    EXPECT_EQ(frame(), now);
    expectNormalForm();
}

TEST_F(MainWindow, onlyALeftClickOutsideTheFieldBeingEditedEndsTheEditing) {
    window().layOutNode("title", {{20, 40}, {200, 24}});
    window().layOutNode("record", {{20, 80}, {80, 24}});
    const Rect field = *window().frameOfNode("title");
    const Point inside{field.midX(), field.midY()};
    const Point outside{field.minX() + 300, field.minY() + 200};
    using platform::EventType::keyDown;
    using platform::EventType::leftMouseDown;
    using platform::EventType::rightMouseDown;
    struct Case {
        const char* what;
        std::string responder;
        std::uint32_t type;
        Point at;
        bool endsEditing;
    };
    const Case cases[] = {
        {"left click outside", "title", leftMouseDown, outside, true},
        {"left click inside", "title", leftMouseDown, inside, false},
        {"right click outside", "title", rightMouseDown, outside, false},
        {"key press", "title", keyDown, outside, false},
        {"a button has the focus", "record", leftMouseDown, outside, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window().makeFirstResponder(c.responder);
        window().deliver(LocalEvent{.type = c.type, .location = c.at});
        EXPECT_EQ(window().firstResponder(), c.endsEditing ? platform::Responder() : platform::Responder(c.responder));
    }
}

} // namespace
} // namespace quillory
