#include "ui/editor/NativeEditorMenus.h"

#include "actions/ActionStepFactory.h"
#include "actions/PasteAction.h"
#include "model/IcuDateDetector.h"
#include "platform/sim/SimMenus.h"
#include "ui/editor/testing/EditorTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using namespace editortest;

constexpr std::string_view pasteID = "0A000000-0000-4000-8000-000000000005";

struct NativeMenus : ::testing::Test {
    EditorHarness e;
    IcuDateDetector dates{e.h.loop, e.locale};
    ActionStepFactory steps;
    std::vector<Uuid> deleted;

    void SetUp() override {
        auto services = e.services();
        services.menus = nativeEditorMenus({e.desk.menus(), e.desk.alerts(), dates, e.locale, steps, e.h.undo, *e.store,
                                            [this] { return e.store->macros.get(); },
                                            [this] { return e.store->selectedMacro(); },
                                            [] { return std::shared_ptr<platform::Window>(); }, [] { return false; }});
        auto callbacks = e.callbacks();
        callbacks.onDeleteAction = [this](const Uuid& id) { deleted.push_back(id); };
        e.controller = MacroDetailWebViewViewController::make(services, e.macro, false, callbacks);
        e.controller->setViewRef({7, "editor"});
        e.page();
    }
};

TEST_F(NativeMenus, aStepsOptionsMenuOpensAtThePointAndItsChoiceReachesTheCallbacks) {
    e.desk.menus().willChoose("Delete");
    e.post(R"({"type":"showActionContextMenu","body":{"actionID":")" + std::string(typedTextID) + R"(","point":[10,20]}})");
    ASSERT_EQ(e.desk.menus().shown().size(), 1u);
    const auto& shown = e.desk.menus().shown()[0];
    EXPECT_EQ(shown.location, (Point{10, 20}));
    EXPECT_EQ(shown.view, (platform::ViewRef{7, "editor"}));
    EXPECT_FALSE(shown.positioningItemId);
    EXPECT_EQ(deleted, std::vector<Uuid>{id(typedTextID)});
    EXPECT_EQ(e.receivedTypes(), std::vector<std::string>{"renderActions"});
}

TEST_F(NativeMenus, aStepsOwnMenuChangesTheStepAndRendersThePage) {
    e.desk.menus().willChoose("Paste current clipboard");
    e.post(R"({"type":"showActionSpecificContextMenu","body":{"actionID":")" + std::string(pasteID) + R"(","point":[3,4]}})");
    ASSERT_EQ(e.desk.menus().shown().size(), 1u);
    auto paste = std::dynamic_pointer_cast<PasteAction>(e.controller->findAction(id(pasteID)));
    ASSERT_TRUE(paste);
    EXPECT_EQ(paste->pasteStrategy(), PasteStrategy::pasteCurrentClipboard);
    EXPECT_EQ(e.receivedTypes(), std::vector<std::string>{"renderActions"});

    // A step kind without a menu of its own shows none.
    e.post(R"({"type":"showActionSpecificContextMenu","body":{"actionID":")" + std::string(typedTextID) + R"(","point":[3,4]}})");
    EXPECT_EQ(e.desk.menus().shown().size(), 1u);
}

} // namespace
} // namespace quillory

namespace quillory {
namespace {

TEST(DateFormatPopover, theTokenEditorIsThePopoversContentAndAFormatSetFromOutsideIsShownWithoutAReport) {
    ManualRunLoop loop;
    const LocaleSettings locale{LocaleSettings::Values{"en_US", "gregorian", "UTC"}};
    std::vector<DateFormat> reported;
    const auto editor = dateFormatTokensEditors(loop, loop, locale)({{DateFormatPart::dateField(DateFormatField::year)}},
                                                                   [&](DateFormat f) { reported.push_back(std::move(f)); });
    const auto content = editor->content();
    ASSERT_TRUE(content);
    const auto* field = content->find("mainTokenField");
    ASSERT_TRUE(field);
    ASSERT_TRUE(content->find("prototypeSectionContainer"));
    editor->setDateFormat({{DateFormatPart::dateField(DateFormatField::monthFull), DateFormatPart::rawString(" "),
                            DateFormatPart::dateField(DateFormatField::year)}});
    loop.runUntilIdle();
    EXPECT_TRUE(reported.empty());
    EXPECT_NE(content->renderCount(), 1u);
}

} // namespace
} // namespace quillory
