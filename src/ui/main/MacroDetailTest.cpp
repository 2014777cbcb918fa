#include "ui/main/MacroDetail.h"

#include "actions/ActionStepFactory.h"
#include "actions/BrowserClickAction.h"
#include "actions/TypedTextAction.h"
#include "actions/UrlCodec.h"
#include "core/LocaleSettings.h"
#include "model/IcuDateDetector.h"
#include "platform/sim/SimUi.h"
#include "store/testing/StoreTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using platform::ViewKind;
using platform::ViewNode;

const AccessibilityApp notes{"Notes", "com.example.notes"};

std::shared_ptr<TypedTextAction> typed(std::string text) {
    return std::make_shared<TypedTextAction>(std::vector<std::string>{std::move(text)}, 300, notes, std::nullopt);
}

std::shared_ptr<BrowserClickAction> browserClick() {
    auto page = *parseUrl("https://www.example.com/a");
    return std::make_shared<BrowserClickAction>(
        ExtensionSupportedBrowser::chrome, page, std::nullopt, BrowserElementHandle::make({.nodeName = "A"}), 0, 1,
        ModifierSet{}, 150, Point{1, 2}, nullptr, std::nullopt, std::nullopt, Point{30, 40}, Size{800, 600},
        Point{130, 240}, std::nullopt, BrowserClickTargetStrategy::element(), std::nullopt);
}

// A pane over a real store, with stand-ins for the header, the editor and the button it places.
struct PaneFixture : ::testing::Test {
    testing::StoreHarness harness;
    // The folder exists, so that saves reach the store file.
    std::unique_ptr<Store> store = (harness.files.createDirectories(harness.defaultFolder()), harness.makeStore());
    ActionStepFactory steps;
    LocaleSettings locale{{"en_US", "gregorian", "America/New_York"}};
    IcuDateDetector dates{harness.loop, locale};
    int examplesOpened = 0;
    std::optional<MacroDetailEditorInput> editorInput;
    std::vector<Uuid> clickRecordings;
    std::vector<Uuid> editRequests;
    Subscription editSubscription =
        store->editActionSubject.subscribe([this](const Uuid& id) { editRequests.push_back(id); });
    MacroDetailServices services{
        *store, steps, dates, locale, harness.loop, [this] { ++examplesOpened; },
        [](const MacroDetail& pane) {
            ViewNode header{.kind = ViewKind::hstack, .id = "header"};
            header.attrs.text = pane.macro->name.get();
            return header;
        },
        [this](const MacroDetailEditorInput& input) {
            editorInput = input;
            ViewNode editor{.kind = ViewKind::webView, .id = "editor"};
            editor.attrs.on = input.isHUDViewMode;
            return editor;
        },
        [](std::string label, std::function<void()> action) {
            ViewNode button{.kind = ViewKind::button, .id = "cta"};
            button.attrs.text = std::move(label);
            button.on.tap = std::move(action);
            return button;
        }};
    bool recording = false;
    int stops = 0;
    sim::SimUi ui;

    MacroDetail pane(std::shared_ptr<Macro> macro) {
        MacroDetail detail{&services, std::move(macro)};
        detail.isRecording = recording;
        detail.onStopRecording = [this] { ++stops; };
        detail.onRecordElementClickForAction = [this](const Uuid& id) { clickRecordings.push_back(id); };
        return detail;
    }
    std::unique_ptr<platform::ViewHost> host() {
        auto made = std::make_unique<platform::ViewHost>(harness.loop, [this] { return pane(store->selectedMacro()).render(); });
        made->observe(*store);
        made->observe(*store->selectedMacro());
        ui.show(*made);
        return made;
    }
    std::vector<std::string> childIds(const ViewNode& node) const {
        std::vector<std::string> ids;
        for (const auto& child : node.children) ids.push_back(child.id);
        return ids;
    }
};

TEST_F(PaneFixture, showsItsRegionsByState) {
    auto macro = store->selectedMacro();
    auto view = host();
    auto root = [&] { return view->current(); };

    // The user's first macro, still empty.
    EXPECT_EQ(childIds(root()), (std::vector<std::string>{"header", "macroDetail/divider", "macroDetail/emptyHintRow",
                                                          "macroDetail/emptySpace"}));
    auto first = ui.find(*view, "macroDetail/firstMacroHint");
    ASSERT_TRUE(first);
    const auto& label = first.node()->children.at(0).attrs;
    EXPECT_TRUE(label.text.starts_with("You're ready to create your first macro!\nClick the Record button"));
    EXPECT_EQ(label.textAlignment, platform::TextAlignment::center) << "each line is centred, not only the block";
    ASSERT_EQ(label.highlights.size(), 1u);
    EXPECT_EQ(label.text.substr(label.highlights[0].start, label.highlights[0].length), "example gallery");
    EXPECT_EQ(label.highlights[0].foreground, "brandText");
    ASSERT_TRUE(ui.tap(first));
    EXPECT_EQ(examplesOpened, 1);
    EXPECT_FALSE(ui.find(*view, "macroDetail/tip"));
    EXPECT_EQ(root().attrs.background, "background");
    EXPECT_EQ(root().attrs.cornerRadius, 0);

    // A second macro: the tip column.
    store->addMacro();
    store->setSelectedMacroIndex(0);
    harness.loop.runUntilIdle();
    EXPECT_FALSE(ui.find(*view, "macroDetail/firstMacroHint"));
    ASSERT_TRUE(ui.find(*view, "macroDetail/tip"));
    EXPECT_TRUE(ui.findText(*view, "Not sure what to make next?"));
    ASSERT_TRUE(ui.tap(ui.find(*view, "macroDetail/galleryLink")));
    EXPECT_EQ(examplesOpened, 2);

    // Recording into the empty macro: the banner and the bar's editor at once, before any step.
    recording = true;
    view->renderNow();
    EXPECT_EQ(childIds(root()), (std::vector<std::string>{"macroDetail/recordingBanner", "macroDetail/editor"}));
    EXPECT_EQ(root().attrs.padding, platform::EdgeInsets::all(16));
    EXPECT_EQ(root().attrs.cornerRadius, 5);
    EXPECT_EQ(root().attrs.background, "secondaryBackground");
    EXPECT_TRUE(ui.find(*view, "editor").node()->attrs.on) << "the editor in its bar form";
    EXPECT_EQ(childIds(*ui.find(*view, "macroDetail/editor").node()), (std::vector<std::string>{"editor", "macroDetail/windowDrag"}));
    EXPECT_TRUE(ui.find(*view, "throbbingRecordIcon"));
    EXPECT_TRUE(ui.findText(*view, "Recording..."));
    ASSERT_TRUE(ui.tap(ui.findText(*view, "Stop recording")));
    EXPECT_EQ(stops, 1);

    // Stopped with a step recorded: header and editor, no drag layer.
    recording = false;
    macro = store->selectedMacro();
    macro->actions = {typed("hello")};
    harness.loop.runUntilIdle();
    EXPECT_EQ(childIds(root()), (std::vector<std::string>{"header", "macroDetail/divider", "macroDetail/editor"}));
    EXPECT_FALSE(ui.find(*view, "editor").node()->attrs.on);
    EXPECT_FALSE(ui.find(*view, "macroDetail/windowDrag"));
    EXPECT_EQ(root().attrs.padding, platform::EdgeInsets{});
}

TEST_F(PaneFixture, keepsTheTipWhileEditingAndDrawsANewOneOnAnotherSelection) {
    store->addMacro();
    store->setSelectedMacroIndex(0);
    auto view = host();
    const std::string tip = ui.find(*view, "macroDetail/tip").node()->attrs.text;
    store->selectedMacro()->name = "Renamed";
    harness.loop.runUntilIdle();
    view->renderNow();
    EXPECT_EQ(ui.find(*view, "macroDetail/tip").node()->attrs.text, tip);

    store->setSelectedMacroIndex(1);
    harness.loop.runUntilIdle();
    view->renderNow();
    EXPECT_NE(ui.find(*view, "macroDetail/tip").node()->attrs.text, tip);
}

TEST_F(PaneFixture, addsAClickByRecordingItsTargetAndOpensEveryOtherNewStepAfterTheAdd) {
    auto macro = store->selectedMacro();
    auto anchor = typed("hello");
    macro->actions = {anchor};
    pane(macro).render();
    ASSERT_TRUE(editorInput);
    auto& callbacks = editorInput->callbacks;

    callbacks.onAddAction(NewActionType::click, NewActionPosition::below, anchor->id());
    ASSERT_EQ(macro->actions.get().size(), 2u);
    EXPECT_EQ(clickRecordings, std::vector<Uuid>{macro->actions.get()[1]->id()});
    harness.loop.runUntilIdle();
    EXPECT_TRUE(editRequests.empty());

    callbacks.onAddAction(NewActionType::manualWait, NewActionPosition::above, anchor->id());
    ASSERT_EQ(macro->actions.get().size(), 3u);
    const Uuid added = macro->actions.get()[0]->id();
    EXPECT_TRUE(editRequests.empty()) << "sent in a later turn";
    harness.loop.runUntilIdle();
    EXPECT_EQ(editRequests, std::vector<Uuid>{added});
    EXPECT_EQ(clickRecordings.size(), 1u);
}

TEST_F(PaneFixture, wiresTheEditorsRequestsToTheMacrosEdits) {
    store->addMacro();
    auto shown = store->macros.get()[0];
    auto selected = store->macros.get()[1];
    store->setSelectedMacroIndex(1);
    auto toDelete = typed("gone");
    auto toPaste = typed("paste me");
    auto click = browserClick();
    shown->actions = {toDelete, toPaste, click};
    auto toSpace = typed(" ");
    auto toDate = typed("Meet on March 3, 2026 please");
    selected->actions = {toSpace, toDate};
    pane(shown).render();
    ASSERT_TRUE(editorInput);
    auto& callbacks = editorInput->callbacks;

    callbacks.onDeleteAction(toDelete->id());
    harness.loop.runUntilIdle();
    EXPECT_EQ(shown->actions.get().size(), 2u);
    const std::string saved = harness.openedText(harness.storePath());
    EXPECT_NE(saved.find(toPaste->id().string()), std::string::npos);
    EXPECT_EQ(saved.find(toDelete->id().string()), std::string::npos) << "saved after the delete";

    callbacks.onConvertTypedTextActionToPasteAction(toPaste->id());
    EXPECT_EQ(shown->actions.get()[0]->actionType(), ActionType::paste);

    callbacks.onConvertToSystemClickAction(click->id(), ExtensionSupportedBrowser::chrome);
    EXPECT_EQ(shown->actions.get()[1]->actionType(), ActionType::systemClick);

    // The selected macro, not the one shown.
    callbacks.onConvertTypedTextActionToKeystroke(toSpace->id());
    EXPECT_EQ(selected->actions.get()[0]->actionType(), ActionType::systemKeystroke);
    callbacks.onConvertFormattableDateActionToInsertDate(toDate->id());
    ASSERT_EQ(selected->actions.get().size(), 4u);
    EXPECT_EQ(selected->actions.get()[2]->actionType(), ActionType::insertDate);

    harness.undo.undo();
    EXPECT_EQ(selected->actions.get().size(), 2u) << "the conversions register their own undo";
}

TEST(ExamplesPage, isTheSitesExamplesPathWithTheReferrerAndNeedsAnHttpsSite) {
    EXPECT_EQ(examplesPageAddress("https://quillory.test")->buffer(), "https://quillory.test/examples?ref=quillory");
    EXPECT_EQ(examplesPageAddress("https://quillory.test/other?x=1")->buffer(), "https://quillory.test/examples?ref=quillory");
    EXPECT_EQ(examplesPageAddress(""), std::nullopt);
    EXPECT_EQ(examplesPageAddress("http://quillory.test"), std::nullopt);
}

} // namespace
} // namespace quillory
