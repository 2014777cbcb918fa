// The element readers and searches of the input layer, unchanged, over the accessibility bus.
// The input layer's headers come before the X headers, whose macros (None, Bool) would break them.
#include "input/testing/AXTesting.h"
#include "input/AXUIElementSearch.h"
#include "input/AccessibilityDataTypeBuilder.h"
#include "input/WindowIdentification.h"
#include "platform/sim/SimDesktop.h"

#include "platform/atspi/testing/AtspiDesktopTesting.h"
#include "platform/x11/X11WindowList.h"
#include "platform/x11/X11Workspace.h"

namespace quillory::atspi {

using platform::AXElement;

class AtspiElementSearchDesktop : public testing::AtspiDesktopTest {
protected:
    void SetUp() override {
        AtspiDesktopTest::SetUp();
        workspace = std::make_unique<x11::X11Workspace>(*connection, dispatcher, entries);
        windows = std::make_unique<x11::X11WindowList>(*connection, entries);
        // The window manager lists the window a moment after it maps.
        ASSERT_TRUE(x11::testing::pumpUntil([&] {
            for (const auto& running : workspace->runningApplications())
                if (running.pid == app->pid()) bundleId = running.bundleId.value_or("");
            return !bundleId.empty();
        }));
    }

    x11::DesktopEntries entries;
    std::unique_ptr<x11::X11Workspace> workspace;
    std::unique_ptr<x11::X11WindowList> windows;
    std::string bundleId;
};

TEST_F(AtspiElementSearchDesktop, findElementsFindsTheSaveButtonByItsTitle) {
    const AXElement window = find("AXWindow");
    auto found = AXUIElement::findElements(*tree, dispatcher, {"Save"}, "AXTitle", AccessibilityRole::button, std::nullopt,
                                           ListAncestorRoleType::none(), window);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], find("AXButton", "AXTitle", "Save"));
    ASSERT_TRUE(tree->performAction(found[0], "AXPress"));
    EXPECT_TRUE(x11::testing::pumpUntil([&] { return app->hasLine("clicked Save"); }));

    EXPECT_TRUE(AXUIElement::findElements(*tree, dispatcher, {"Open"}, "AXTitle", AccessibilityRole::button, std::nullopt,
                                          ListAncestorRoleType::none(), window)
                    .empty());
}

TEST_F(AtspiElementSearchDesktop, aStepInTheToolbarFindsItsButtonInsideTheNestedToolbarAfterAButtonWasInserted) {
    // The toolkit nests the toolbar in the window's filler; another button now stands before Save.
    x11::testing::TestAppProcess changed({"--print-tool", "--title", "Changed"});
    AXElement window;
    ASSERT_TRUE(x11::testing::pumpUntil([&] {
        window = find("AXWindow", "AXTitle", "Changed", tree->application(changed.pid()));
        return bool(window) && find("AXButton", "AXTitle", "Print", window);
    }));
    auto found = AXUIElement::findElements(*tree, dispatcher, {"Save"}, "AXTitle", AccessibilityRole::button, AccessibilityRole::toolbar,
                                           ListAncestorRoleType::none(), window);
    ASSERT_EQ(found.size(), 1u);
    ASSERT_TRUE(tree->performAction(found[0], "AXPress"));
    EXPECT_TRUE(x11::testing::pumpUntil([&] { return changed.hasLine("clicked Save"); }));
    EXPECT_FALSE(changed.hasLine("clicked Print"));
}

TEST_F(AtspiElementSearchDesktop, findTargetWindowFindsTheApplicationsWindow) {
    const AXElement window = find("AXWindow");
    auto frame = this->frame(window);
    ASSERT_TRUE(frame);
    AccessibilityWindow recorded{.title = "Quillory Test App", .document = std::nullopt, .frame = *frame, .id = 0};
    auto target = findTargetWindow(*tree, *workspace, recorded, "Quillory Test App", bundleId);
    ASSERT_TRUE(target) << target.error().describe();
    EXPECT_EQ(*target, window);
}

TEST_F(AtspiElementSearchDesktop, aClickedToolbarButtonAndListRowAreDescribedAsOnTheSimulatedDesktop) {
    sim::SimDesktop desk;
    quillory::testing::RecordingLog log;
    AccessibilityAppWorkspace apps{*workspace, desk.bundle(), log, dispatcher.mainQueue()};
    AccessibilityDataTypeBuilder builder{*tree, *workspace, *windows, apps};

    const AXElement save = tree->elementAtPosition(tree->systemWide(), [&] {
        auto f = frame(find("AXButton", "AXTitle", "Save"));
        return Point{f->midX(), f->midY()};
    }()).value_or(AXElement{});
    EXPECT_EQ(save, find("AXButton", "AXTitle", "Save"));
    const auto described = builder.init(save);
    auto button = described.as<AccessibilityDataType::AttributeIdentified>();
    ASSERT_TRUE(button) << described.kind.index();
    EXPECT_EQ(button->data.role, AccessibilityRole::button);
    EXPECT_EQ(button->data.attribute, "AXTitle");
    EXPECT_EQ(button->data.value, "Save");
    EXPECT_EQ(button->data.app.bundleIdentifier, bundleId);
    EXPECT_EQ(button->data.window.title, "Quillory Test App");
    EXPECT_EQ(button->data.identifyingAncestorRole, AccessibilityRole::toolbar);

    const AXElement beta = find("AXStaticText", "AXDescription", "Beta");
    auto f = frame(beta);
    ASSERT_TRUE(f);
    const auto rowDescribed = builder.init(tree->elementAtPosition(tree->systemWide(), {f->midX(), f->midY()}).value_or(AXElement{}));
    auto rowText = rowDescribed.as<AccessibilityDataType::AttributeIdentified>();
    ASSERT_TRUE(rowText);
    EXPECT_EQ(rowText->data.value, "Beta");
    EXPECT_EQ(rowText->data.listAncestorRoleType, ListAncestorRoleType::role(AccessibilityRole::list));
    EXPECT_EQ(rowText->data.identifyingAncestorRole, std::nullopt);
    // The runner finds a row's content again among its counterparts in every row.
    auto counterparts = AXUIElement::siblingListItems(*tree, beta);
    ASSERT_TRUE(counterparts);
    std::vector<std::string> texts;
    for (auto& e : *counterparts) texts.push_back(text(e, "AXDescription"));
    EXPECT_EQ(texts, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
}

} // namespace quillory::atspi
