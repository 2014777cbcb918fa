#include "ui/main/MacrosListingView.h"

#include "platform/sim/SimUi.h"
#include "store/testing/StoreTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using platform::ViewKind;
using platform::ViewNode;

struct ListFixture : ::testing::Test {
    testing::StoreHarness harness;
    // The folder exists, so that saves reach the store file.
    std::unique_ptr<Store> store = (harness.files.createDirectories(harness.defaultFolder()), harness.makeStore());
    sim::SimUi ui;
    std::string search;
    std::vector<std::string> events;

    ListFixture() {
        store->macros.get()[0]->name = "A";
        store->addMacro("B");
        store->addMacro("C");
        store->setSelectedMacroIndex(0);
        harness.loop.runUntilIdle();
    }

    Uuid selectedID() {
        // The store's own list is never empty; the test empties it to see an empty list drawn.
        if (store->macros.get().empty()) return Uuid();
        return store->selectedMacro()->id();
    }
    MacrosListingView view() {
        MacrosListingView list{store->macros.get(), [this] { events.push_back("new"); },
                               [this](const std::shared_ptr<Macro>& m) { events.push_back("select " + m->name.get()); },
                               [this](const std::shared_ptr<Macro>& m) { events.push_back("delete " + m->name.get()); },
                               store.get(), selectedID(), search};
        list.row = [](const MacroListingRowInput& input) {
            ViewNode row{.kind = ViewKind::button, .id = macroListRowID(*input.macro) + "/content"};
            row.attrs.text = input.macro->name.get() + (input.isSelected ? " (selected)" : "") + " " + input.filterText;
            row.on.secondaryTap = input.onDelete;
            return row;
        };
        return list;
    }
    std::unique_ptr<platform::ViewHost> host() {
        auto made = std::make_unique<platform::ViewHost>(harness.loop, [this] { return view().render(); });
        made->observe(*store);
        ui.show(*made);
        return made;
    }
    std::string selectedName() { return store->selectedMacro()->name.get(); }
};

TEST_F(ListFixture, reordersByDragWithTheSelectionFollowingItsMacroAndSavesTheOrder) {
    auto list = host();
    // The selected macro dragged to the bottom.
    ASSERT_TRUE(ui.move(ui.find(*list, "macroList/list"), 0, 2));
    EXPECT_EQ(testing::macroNames(store->macros), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(store->selectedMacroIndex(), 2);
    EXPECT_EQ(selectedName(), "A");

    // Another macro dragged past the selected one: the same macro stays selected at its new index.
    harness.loop.runUntilIdle();
    ASSERT_TRUE(ui.move(ui.find(*list, "macroList/list"), 2, 0));
    ASSERT_TRUE(ui.move(ui.find(*list, "macroList/list"), 1, 0));
    EXPECT_EQ(testing::macroNames(store->macros), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(selectedName(), "A");
    EXPECT_EQ(store->selectedMacroIndex(), 1);

    harness.loop.runUntilIdle();
    auto restarted = harness.makeStore();
    EXPECT_EQ(testing::macroNames(restarted->macros), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(restarted->selectedMacro()->name.get(), "A");
}

TEST_F(ListFixture, ignoresAMoveWhileASearchTextIsShown) {
    search = "b";
    auto list = host();
    ASSERT_TRUE(ui.move(ui.find(*list, "macroList/list"), 0, 2));
    EXPECT_EQ(testing::macroNames(store->macros), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(selectedName(), "A");
    EXPECT_NE(ui.find(*list, macroListRowID(*store->macros.get()[1]) + "/content").node()->attrs.text.find(" b"),
              std::string::npos) << "the rows get the search text";
}

TEST_F(ListFixture, movesSeveralMacrosWithTheDestinationCountedBeforeTheyAreTakenOut) {
    store->addMacro("D");
    struct Case {
        std::vector<std::size_t> sources;
        std::size_t destination;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {{0}, 4, {"B", "C", "D", "A"}},
        {{3}, 0, {"D", "A", "B", "C"}},
        {{0, 2}, 4, {"B", "D", "A", "C"}},
        {{1, 3}, 1, {"A", "B", "D", "C"}},
        {{1}, 1, {"A", "B", "C", "D"}},
        {{1}, 2, {"A", "B", "C", "D"}},
    };
    for (const auto& c : cases) {
        store->macros = [&] {
            std::vector<std::shared_ptr<Macro>> sorted = store->macros.get();
            std::ranges::sort(sorted, {}, [](const auto& m) { return m->name.get(); });
            return sorted;
        }();
        view().moveMacros(c.sources, c.destination);
        EXPECT_EQ(testing::macroNames(store->macros), c.expected) << c.destination;
    }
}

TEST_F(ListFixture, reportsSelectDeleteAndNewToTheHostAndMarksTheSelectedRow) {
    auto list = host();
    const auto& b = *store->macros.get()[1];
    EXPECT_EQ(ui.find(*list, macroListRowID(*store->macros.get()[0]) + "/content").node()->attrs.text, "A (selected) ");
    ASSERT_TRUE(ui.tap(ui.find(*list, macroListRowID(b) + "/tap")));
    ASSERT_TRUE(ui.rightClick(ui.find(*list, macroListRowID(b) + "/content")));
    ASSERT_TRUE(ui.tap(ui.find(*list, "macroList/newMacro")));
    EXPECT_EQ(events, (std::vector<std::string>{"select B", "delete B", "new"}));
    EXPECT_EQ(ui.find(*list, "macroList/newMacro/content/toolTip").node()->attrs.tooltip, "⌘N");

    store->macros = {};
    list->renderNow();
    EXPECT_TRUE(list->current().children.at(0).children.empty());
    EXPECT_EQ(list->current().children.size(), 3u) << "an empty list, the divider and the button";
}

} // namespace
} // namespace quillory
