#include "ui/main/ResignableTextField.h"

#include "core/ManualRunLoop.h"
#include "platform/sim/SimMenus.h"
#include "platform/sim/SimUi.h"
#include "platform/sim/SimWindows.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using namespace std::chrono_literals;

struct FieldFixture : ::testing::Test {
    ManualRunLoop loop;
    sim::SimUi ui;
    sim::SimMenus menus{loop};
    std::string text = "Untitled";
    bool shouldFocus = false;
    std::optional<TextRange> date;
    ResignableTextFieldStyle style = ResignableTextFieldStyle::macroTitle;
    std::shared_ptr<sim::SimWindow> window;
    std::vector<std::string> events;
    std::unique_ptr<platform::ViewHost> host;

    ResignableTextField field() {
        ResignableTextField f;
        f.text = {[this] { return text; }, [this](std::string s) { text = std::move(s); }};
        f.highlightedDateRange = date;
        f.onConvertFormattableDate = [this] { events.push_back("convert"); };
        f.placeholder = "Search by name or hotkey";
        f.style = style;
        f.foregroundColor = "primaryText";
        f.onCommit = [this] { events.push_back("commit"); };
        f.onCancel = [this] { events.push_back("cancel"); };
        f.shouldFocus = {[this] { return shouldFocus; }, [this](bool on) {
                             events.push_back(on ? "focus requested" : "focus request cleared");
                             shouldFocus = on;
                             host->setNeedsRender();
                         }};
        f.id = "name";
        f.runLoop = &loop;
        f.window = [this]() -> std::shared_ptr<platform::Window> { return window; };
        f.menus = &menus;
        return f;
    }
    void show() {
        host = std::make_unique<platform::ViewHost>(loop, [this] { return field().render(); });
        ui.show(*host);
    }
    void placeInWindow() { window = std::make_shared<sim::SimWindow>(7); }
    void requestFocus() {
        shouldFocus = true;
        host->renderNow();
    }
    const ResignableTextFieldCoordinator& coordinator() const {
        return static_cast<const ResignableTextFieldCoordinator&>(*host->controller("name"));
    }
    sim::UiNode node() { return ui.find(*host, "name"); }
};

TEST_F(FieldFixture, fixesFontTagAndFrameByStyle) {
    struct Case {
        ResignableTextFieldStyle style;
        int tag;
        platform::FontSpec font;
        bool bezel;
    };
    const Case cases[]{
        {ResignableTextFieldStyle::macroTitle, 1, {"Helvetica Neue Medium", 18}, false},
        {ResignableTextFieldStyle::editableAction, 2, {"Helvetica Neue Medium", 14}, false},
        {ResignableTextFieldStyle::search, 3, {"Helvetica Neue", 14}, true},
    };
    for (const auto& c : cases) {
        style = c.style;
        const auto rendered = field().render();
        EXPECT_EQ(rendered.attrs.tag, c.tag);
        EXPECT_EQ(rendered.attrs.font, c.font);
        EXPECT_EQ(rendered.attrs.borderWidth > 0, c.bezel) << c.tag;
        EXPECT_EQ(rendered.attrs.background.empty(), c.bezel) << "no background of its own unless a search field";
        EXPECT_EQ(rendered.attrs.value, "Untitled");
        EXPECT_EQ(rendered.attrs.placeholder, "Search by name or hotkey");
        EXPECT_EQ(rendered.attrs.foreground, "primaryText");
    }
}

TEST_F(FieldFixture, writesEveryEditAndCommitsOnReturnOnceAfterDroppingTheFocus) {
    placeInWindow();
    show();
    window->makeFirstResponder("name");
    ASSERT_TRUE(ui.type(node(), "!"));
    EXPECT_EQ(text, "Untitled!");

    shouldFocus = true;
    ASSERT_TRUE(ui.press(node(), platform::FieldKey::returnKey));
    EXPECT_TRUE(events.empty()) << "the field resigns after the key's own handling";
    loop.runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"commit", "focus request cleared"}));
    EXPECT_EQ(window->firstResponder(), std::nullopt);
    EXPECT_FALSE(shouldFocus);

    // Escape reports a cancel and keeps the caret in the field; Tab ends the editing like Return.
    events.clear();
    window->makeFirstResponder("name");
    ASSERT_TRUE(ui.press(node(), platform::FieldKey::escape));
    loop.runUntilIdle();
    EXPECT_EQ(events, std::vector<std::string>{"cancel"});
    EXPECT_EQ(window->firstResponder(), platform::Responder("name"));
    ASSERT_TRUE(ui.press(node(), platform::FieldKey::tab));
    EXPECT_EQ(events, (std::vector<std::string>{"cancel", "commit", "focus request cleared"}));

    // Return in a field that has left its window does nothing.
    events.clear();
    window.reset();
    ASSERT_TRUE(ui.press(node(), platform::FieldKey::returnKey));
    loop.runUntilIdle();
    EXPECT_TRUE(events.empty());
}

TEST_F(FieldFixture, waitsForAWindowToFocusAndStartsOneTimerPerRequest) {
    show();
    requestFocus();
    EXPECT_TRUE(coordinator().isFocusTimerRunning());
    loop.advance(300ms);
    requestFocus();
    EXPECT_TRUE(coordinator().isFocusTimerRunning());
    EXPECT_TRUE(shouldFocus);

    placeInWindow();
    loop.advance(100ms);
    EXPECT_EQ(window->firstResponder(), platform::Responder("name"));
    EXPECT_FALSE(coordinator().isFocusTimerRunning());
    loop.runUntilIdle();
    EXPECT_FALSE(shouldFocus);
    EXPECT_EQ(events, std::vector<std::string>{"focus request cleared"}) << "focused once";

    // Already being edited: nothing starts, and the request stands until the editing ends.
    events.clear();
    requestFocus();
    EXPECT_FALSE(coordinator().isFocusTimerRunning());
    loop.advance(1s);
    EXPECT_TRUE(shouldFocus);
    ASSERT_TRUE(ui.press(node(), platform::FieldKey::tab));
    EXPECT_FALSE(shouldFocus);
}

TEST_F(FieldFixture, givesTheFocusRequestUpAfterFiftyTicksWithoutAWindow) {
    show();
    requestFocus();
    loop.advance(4900ms);
    EXPECT_TRUE(coordinator().isFocusTimerRunning());
    loop.advance(100ms);
    loop.runUntilIdle();
    EXPECT_FALSE(coordinator().isFocusTimerRunning());
    EXPECT_FALSE(shouldFocus);

    placeInWindow();
    loop.advance(1s);
    EXPECT_EQ(window->firstResponder(), std::nullopt) << "no timer runs after 5 s";
}

TEST_F(FieldFixture, offersUseCurrentDateOnlyWhileADateIsMarked) {
    placeInWindow();
    show();
    EXPECT_FALSE(ui.rightClick(node())) << "the desktop's own menu";

    date = TextRange{9, 8};
    host->renderNow();
    menus.willChoose("Use current date");
    ASSERT_TRUE(ui.rightClick(node()));
    loop.runUntilIdle();
    ASSERT_EQ(menus.shown().size(), 1u);
    EXPECT_EQ(menus.shown()[0].menu.title, "Type text conversion");
    EXPECT_EQ(menus.shown()[0].view, (platform::ViewRef{7, "name"}));
    EXPECT_EQ(events, std::vector<std::string>{"convert"});
}

TEST_F(FieldFixture, stopsItsTimerWhenTheFieldGoesAway) {
    bool shown = true;
    host = std::make_unique<platform::ViewHost>(loop, [&] {
        platform::ViewNode root{.kind = platform::ViewKind::vstack};
        if (shown) root.children.push_back(field().render());
        return root;
    });
    requestFocus();
    shown = false;
    host->renderNow();
    placeInWindow();
    loop.advance(1s);
    EXPECT_EQ(window->firstResponder(), std::nullopt);
    EXPECT_EQ(loop.pendingTasks(), 0u);
}

} // namespace
} // namespace quillory
