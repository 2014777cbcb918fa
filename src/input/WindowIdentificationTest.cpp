#include "input/WindowIdentification.h"

#include "input/testing/AXTesting.h"
#include "errors/RunErrors.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using namespace axtest::names;

class WindowIdentificationTest : public ::testing::Test {
protected:
    // An Accessibility window that is bound to no desktop window, so its frame can differ from every entry.
    SimElement looseWindow(sim::SimApp& app, Rect frame) {
        SimElement root(desk.accessibility(), app.index(), app.element());
        return root.child("AXWindow", frame);
    }
    std::expected<AXElement, Failure> find(AccessibilityWindow recorded, std::string_view name, std::string_view bundleId) {
        return findTargetWindow(desk.accessibility(), desk.workspace(), recorded, name, bundleId);
    }
    static std::string unresolvableMessage(const std::expected<AXElement, Failure>& result) {
        if (result) return "found a window";
        auto* error = result.error().as<UnresolvableError>();
        if (!error) return result.error().describe();
        return error->message + (error->shouldReport ? " (reported)" : "");
    }

    SimDesktop desk;
    platform::AccessibilityTree& tree = desk.accessibility();
    sim::SimApp notes = desk.installApp(axtest::runningApp("com.example.notes", "Notes"));
};

TEST_F(WindowIdentificationTest, windowNumbersMatchBySizeThenNearestOrigin) {
    auto left = notes.addWindow("Left", {{100, 100}, {200, 200}});
    auto right = notes.addWindow("Right", {{300, 100}, {200, 200}});
    notes.addWindow("Other size", {{200, 100}, {200, 201}});
    const auto leftNumber = notes.windowNumbers()[2], rightNumber = notes.windowNumbers()[1];

    EXPECT_EQ(ax::matchingWindowNumbers(tree, desk.windowList(), left), std::vector<std::int64_t>{leftNumber});
    auto between = looseWindow(notes, {{200, 100}, {200, 200}});
    EXPECT_EQ(ax::matchingWindowNumbers(tree, desk.windowList(), between), (std::vector<std::int64_t>{rightNumber, leftNumber}));
    auto nearRight = looseWindow(notes, {{290, 100}, {200, 200}});
    EXPECT_EQ(ax::matchingWindowNumbers(tree, desk.windowList(), nearRight), std::vector<std::int64_t>{rightNumber});
    auto fraction = looseWindow(notes, {{100, 100}, {200.5, 200}});
    EXPECT_EQ(ax::matchingWindowNumbers(tree, desk.windowList(), fraction), std::vector<std::int64_t>{});
    EXPECT_EQ(ax::accessibilityWindow(tree, desk.windowList(), fraction.child("AXButton")), std::nullopt);

    desk.windowList().failWindowList();
    EXPECT_EQ(ax::matchingWindowNumbers(tree, desk.windowList(), right), std::vector<std::int64_t>{});
}

TEST_F(WindowIdentificationTest, accessibilityWindowDescribesTheElementsWindow) {
    auto window = notes.addWindow("Report", {{100, 100}, {640, 480}});
    window.set("AXDocument", std::string("file:///Report.txt"));
    auto button = window.child("AXGroup").button("OK", {{110, 110}, {40, 20}});
    auto record = ax::accessibilityWindow(tree, desk.windowList(), button);
    ASSERT_TRUE(record);
    EXPECT_EQ(*record, (AccessibilityWindow{"Report", "file:///Report.txt", {{100, 100}, {640, 480}}, notes.windowNumbers().front()}));
    window.fail("AXTitle", AXError::cannotComplete);
    EXPECT_EQ(ax::accessibilityWindow(tree, desk.windowList(), button)->title, std::nullopt);
    EXPECT_EQ(ax::window(tree, looseWindow(notes, {}).child("AXGroup").child("AXButton")).has_value(), true);
    EXPECT_EQ(ax::window(tree, notes.element()), std::nullopt);
}

TEST_F(WindowIdentificationTest, findBarsAreLeftOut) {
    auto chrome = desk.installApp(axtest::runningApp("com.google.Chrome", "Google Chrome"));
    auto page = chrome.addWindow("Docs", {{0, 0}, {800, 100}});
    auto findBar = chrome.addWindow("Find in page results", {{0, 0}, {800, 500}});
    auto shortBar = chrome.addWindow("Docs", {{0, 0}, {800, 99}});
    auto untitled = chrome.addWindow("", {{0, 0}, {800, 50}});
    untitled.fail("AXTitle", AXError::cannotComplete);
    EXPECT_EQ(windowsExcludingFindBars(tree, {page, findBar, shortBar, untitled}), (std::vector<AXElement>{page, untitled}));
}

TEST_F(WindowIdentificationTest, targetWindowErrorsNameTheApplication) {
    EXPECT_EQ(unresolvableMessage(find({}, "Mail", "com.example.mail")), "Mail isn't open. (reported)");
    EXPECT_EQ(unresolvableMessage(find({}, "Notes", "com.example.notes")), "there are no open windows. (reported)");
    desk.installApp(axtest::runningApp("com.example.notes", "Notes"));
    notes.addWindow("Doc", {{0, 0}, {300, 300}});
    EXPECT_EQ(unresolvableMessage(find({}, "Notes", "com.example.notes")), "Notes isn't open. (reported)");
}

TEST_F(WindowIdentificationTest, targetWindowIsChosenByTitleDocumentFocusAndMain) {
    auto a = notes.addWindow("Doc", {{0, 0}, {300, 300}});
    EXPECT_EQ(find({"Other", std::nullopt}, "Notes", "com.example.notes"), a.element());  // the only window
    auto b = notes.addWindow("Doc", {{50, 50}, {300, 300}});
    a.set("AXDocument", std::string("file:///a.txt"));
    b.set("AXDocument", std::string("file:///b.txt"));
    EXPECT_EQ(find({"Doc", "file:///a.txt"}, "Notes", "com.example.notes"), a.element());
    EXPECT_EQ(find({"Doc", std::nullopt}, "Notes", "com.example.notes"), b.element());  // the main window

    a.fail("AXMain", AXError::cannotComplete);
    b.fail("AXMain", AXError::cannotComplete);
    auto none = find({"Doc", std::nullopt}, "Notes", "com.example.notes");
    ASSERT_FALSE(none);
    auto* error = none.error().as<UserResolvableError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->caseName(), "windowIdentificationError");
    EXPECT_EQ(std::get<resolvable::WindowIdentificationError>(error->value).matchingWindowElements, (std::vector<AXElement>{b, a}));
}

TEST_F(WindowIdentificationTest, browsersPreferTheFocusedWindow) {
    auto firefox = desk.installApp(axtest::runningApp("org.mozilla.firefox", "Firefox"));
    auto back = firefox.addWindow("One", {{0, 0}, {300, 300}});
    auto frontWindow = firefox.addWindow("Two", {{0, 0}, {300, 300}});
    back.fail("AXMain", AXError::cannotComplete);
    frontWindow.fail("AXMain", AXError::cannotComplete);
    EXPECT_EQ(find({"Three", std::nullopt}, "Firefox", "org.mozilla.firefox"), frontWindow.element());
    desk.accessibility().failAttribute(firefox.element(), "AXFocusedWindow", AXError::noValue);
    EXPECT_FALSE(find({"Three", std::nullopt}, "Firefox", "org.mozilla.firefox"));

    auto chrome = desk.installApp(axtest::runningApp("com.google.Chrome", "Google Chrome"));
    auto page = chrome.addWindow("Docs", {{0, 0}, {800, 600}});
    chrome.addWindow("Find in page", {{0, 0}, {800, 40}});
    EXPECT_EQ(find({"Elsewhere", std::nullopt}, "Google Chrome", "com.google.Chrome"), page.element());
}

TEST_F(WindowIdentificationTest, finderNeverChoosesAWindowWithoutTitle) {
    auto finder = desk.installApp(axtest::runningApp("com.apple.finder", "Finder"));
    auto titled = finder.addWindow("", {{0, 0}, {300, 300}});
    auto desktop = finder.addWindow("Desktop", {{0, 0}, {1440, 900}});
    desktop.fail("AXTitle", AXError::noValue);
    EXPECT_EQ(find({"Downloads", std::nullopt}, "Finder", "com.apple.finder"), titled.element());
}

} // namespace
} // namespace quillory
