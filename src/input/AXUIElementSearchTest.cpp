#include "input/AXUIElementSearch.h"

#include "core/AsioDispatcher.h"
#include "input/testing/AXTesting.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillory {
namespace {

using namespace axtest::names;

using Elements = std::vector<AXElement>;

class SearchFixture {
protected:
    SimDesktop desk;
    sim::SimAccessibilityTree& tree = desk.accessibility();
    sim::SimApp notes = desk.installApp(axtest::runningApp("com.example.notes", "Notes"));
    SimElement window = notes.addWindow("Doc", {{0, 0}, {1000, 800}});

    static SimElement titled(SimElement parent, std::string role, std::string title) {
        auto e = parent.child(std::move(role));
        e.set("AXTitle", std::move(title));
        return e;
    }
};

class AXUIElementSearchTest : public ::testing::Test, protected SearchFixture {};

TEST_F(AXUIElementSearchTest, upwardWalksCountTheElementItselfAndEndAtCycles) {
    auto table = window.child("AXTable");
    auto cell = table.child("AXRow").child("AXCell");
    auto button = cell.child("AXButton");
    EXPECT_EQ(ax::ancestor(tree, button, AccessibilityRole::button), button.element());
    EXPECT_EQ(ax::ancestor(tree, button, AccessibilityRole::window), window.element());
    EXPECT_EQ(ax::ancestor(tree, button, AccessibilityRole::toolbar), std::nullopt);
    EXPECT_EQ(ax::listAncestor(tree, button), AccessibilityRole::table);
    EXPECT_EQ(ax::listAncestor(tree, table), AccessibilityRole::table);
    EXPECT_EQ(ax::listAncestor(tree, window), std::nullopt);

    auto a = window.child("AXGroup");
    auto b = a.child("AXGroup");
    a.set("AXParent", b.element());
    EXPECT_EQ(ax::ancestor(tree, b, AccessibilityRole::window), std::nullopt);
    EXPECT_EQ(ax::listAncestor(tree, b), std::nullopt);
    EXPECT_EQ(ax::ancestorPath(tree, b), std::nullopt);
}

TEST_F(AXUIElementSearchTest, descendantsListMatchingChildrenBeforeTheirSubtrees) {
    auto root1 = window.group({});
    auto a = root1.child("AXButton");
    auto a1 = a.child("AXButton");
    auto b1 = root1.group({}).child("AXButton");
    EXPECT_EQ(ax::descendants(tree, root1, AccessibilityRole::button, ListAncestorRoleType::unknown()), (Elements{a, a1, b1}));

    auto root2 = window.group({});
    auto a1b = root2.group({}).child("AXButton");
    auto b = root2.child("AXButton");
    EXPECT_EQ(ax::descendants(tree, root2, AccessibilityRole::button, ListAncestorRoleType::unknown()), (Elements{b, a1b}));

    // With `none` a list is returned as a match but never entered.
    auto root3 = window.group({});
    auto list = root3.child("AXList");
    auto inner = list.child("AXList");
    EXPECT_EQ(ax::descendants(tree, root3, AccessibilityRole::list, ListAncestorRoleType::none()), (Elements{list}));
    EXPECT_EQ(ax::descendants(tree, root3, AccessibilityRole::list, ListAncestorRoleType::unknown()), (Elements{list, inner}));
}

TEST_F(AXUIElementSearchTest, walksDownEndInTreesWithCycles) {
    auto a = window.group({});
    auto b = a.child("AXButton");
    // b lists its parent and itself as children.
    b.set("AXChildren", Elements{a, b});
    EXPECT_EQ(ax::descendants(tree, window, AccessibilityRole::button, ListAncestorRoleType::unknown()), (Elements{b}));
    auto cell = window.child("AXCell");
    cell.set("AXChildren", Elements{cell});
    EXPECT_EQ(ax::listItemContent(tree, cell), cell.element());
}

TEST_F(AXUIElementSearchTest, listItemContentPrefersStaticTextThenLabels) {
    auto cell = window.child("AXCell");
    auto text = cell.child("AXGroup").staticText("Alice", {});
    EXPECT_EQ(ax::listItemContent(tree, cell), text.element());

    auto row = window.child("AXRow");
    row.child("AXImage");
    auto labelled = titled(row, "AXButton", "Open");
    EXPECT_EQ(ax::listItemContent(tree, row), labelled.element());

    auto bare = window.child("AXRow");
    bare.child("AXImage");
    bare.child("AXButton");
    EXPECT_EQ(ax::listItemContent(tree, bare), bare.element());
    EXPECT_EQ(ax::listItemContent(tree, labelled), labelled.element());

    auto described = window.child("AXGroup");
    auto byValue = described.child("AXSlider").set("AXValue", std::string("5"));
    auto byDescription = described.child("AXImage").set("AXDescription", std::string("Logo"));
    EXPECT_EQ(ax::preferredContentChild(tree, {byValue, byDescription}), byDescription.element());
    EXPECT_EQ(ax::preferredContentChild(tree, {}), std::nullopt);
}

// A plain list: each row holds a cell with a text field and a button; one row is laid out differently.
TEST_F(AXUIElementSearchTest, siblingListItemsTakeTheCounterpartInEveryRow) {
    auto list = window.child("AXList");
    std::vector<SimElement> fields;
    for (int i = 0; i < 3; ++i) {
        auto cell = list.child("AXRow").child("AXCell");
        cell.child("AXButton");
        fields.push_back(cell.textField("item " + std::to_string(i), {}));
    }
    auto oddCell = list.child("AXRow").child("AXCell");
    auto oddText = oddCell.staticText("odd", {});
    auto emptyCell = list.child("AXRow").child("AXCell");
    emptyCell.child("AXImage");
    list.set("AXRows", *tree.peek(list, "AXChildren"));

    auto path = ax::ancestorPath(tree, fields[1]);
    ASSERT_TRUE(path);
    ASSERT_EQ(path->size(), 3u);
    EXPECT_EQ(path->front().selectedIndex, 1u);
    EXPECT_EQ(path->front().elementRoles, std::vector<std::string>(5, "AXRow"));
    EXPECT_EQ(path->back().selectedIndex, 1u);
    EXPECT_EQ(path->back().elementRoles, (std::vector<std::string>{"AXButton", "AXTextField"}));
    EXPECT_EQ(ax::siblingListItems(tree, fields[1]), (Elements{fields[0], fields[1], fields[2], oddText}));

    EXPECT_EQ(ax::ancestorPath(tree, list)->size(), 0u);
    EXPECT_EQ(ax::siblingListItems(tree, list), std::nullopt);
    EXPECT_EQ(ax::siblingListItems(tree, window.child("AXButton")), std::nullopt);
}

// An outline whose rows have the levels 0, 1, 1, 0, 1; each row holds one text.
class OutlineTest : public AXUIElementSearchTest {
protected:
    SimElement outline = window.child("AXOutline");
    std::vector<SimElement> rows, texts;
    OutlineTest() {
        for (std::int64_t level : {0, 1, 1, 0, 1}) {
            auto row = outline.child("AXRow").set("AXDisclosureLevel", level);
            rows.push_back(row);
            texts.push_back(row.staticText("row " + std::to_string(rows.size() - 1), {}));
        }
        outline.set("AXRows", *tree.peek(outline, "AXChildren"));
    }
};

TEST_F(OutlineTest, itemsAreNarrowedToTheElementsBranch) {
    EXPECT_EQ(ax::siblingListItems(tree, texts[2]), (Elements{texts[1], texts[2]}));
    EXPECT_EQ(ax::siblingListItems(tree, texts[4]), (Elements{texts[4]}));
    EXPECT_EQ(ax::siblingListItems(tree, texts[0]), (Elements{texts[0], texts[3]}));
}

TEST_F(OutlineTest, narrowingLooksLevelsUpByRowWhenARowYieldsNothing) {
    tree.setValue(rows[1], "AXChildren", Elements{});
    EXPECT_EQ(ax::siblingListItems(tree, texts[2]), (Elements{texts[2]}));
}

TEST_F(OutlineTest, anUnreadableLevelKeepsAllItems) {
    tree.failAttribute(rows[3], "AXDisclosureLevel", AXError::cannotComplete);
    EXPECT_EQ(ax::siblingListItems(tree, texts[2]), (Elements{texts[0], texts[1], texts[2], texts[3], texts[4]}));
}

// findElements, over the deterministic loop and over the real thread pool.
enum class Pool { manual, threads };

class FindElementsTest : public ::testing::TestWithParam<Pool>, protected SearchFixture {
protected:
    std::unique_ptr<AsioDispatcher> threads = GetParam() == Pool::threads ? std::make_unique<AsioDispatcher>(8) : nullptr;
    Dispatcher& dispatcher() { return threads ? static_cast<Dispatcher&>(*threads) : desk.loop(); }

    Elements find(const AXElement& root, std::vector<std::string> values, AccessibilityRole role = AccessibilityRole::button,
                  std::optional<AccessibilityRole> ancestorRole = std::nullopt,
                  ListAncestorRoleType listType = ListAncestorRoleType::unknown(), std::string attribute = "AXTitle") {
        return ax::findElements(tree, dispatcher(), values, attribute, role, ancestorRole, listType, root);
    }
    static Elements sorted(Elements e) {
        std::sort(e.begin(), e.end(), [](auto& a, auto& b) { return a.identity() < b.identity(); });
        return e;
    }
};

TEST_P(FindElementsTest, matchesNeedTheValueTheRoleAndNoDisabledFlag) {
    auto disabled = titled(window, "AXButton", "Save");
    disabled.set("AXEnabled", false);
    auto insideDisabled = titled(disabled, "AXButton", "Save");
    auto unknownEnabled = titled(window, "AXButton", "Save As");
    unknownEnabled.fail("AXEnabled", AXError::cannotComplete);
    auto wrongRole = titled(window, "AXCheckBox", "Save");
    auto matched = titled(window, "AXButton", "Save");
    titled(matched, "AXButton", "Save");  // a match is not searched further
    titled(window, "AXButton", "save");

    EXPECT_EQ(find(window, {"Save", "Save As"}), (Elements{insideDisabled, unknownEnabled, matched}));
    EXPECT_EQ(find(wrongRole, {"Save"}, AccessibilityRole::checkBox), (Elements{wrongRole}));
    EXPECT_EQ(find(window, {}), Elements{});
}

TEST_P(FindElementsTest, toolbarTargetsAreSearchedInTheFirstToolbarOnly) {
    auto first = window.child("AXToolbar");
    auto bold = titled(first.group({}), "AXButton", "Bold");
    titled(window.child("AXToolbar"), "AXButton", "Bold");
    titled(window, "AXButton", "Bold");
    EXPECT_EQ(find(window, {"Bold"}, AccessibilityRole::button, AccessibilityRole::toolbar), (Elements{bold}));
    EXPECT_EQ(find(first, {"Bold"}, AccessibilityRole::button, AccessibilityRole::toolbar), Elements{});
    // Any other ancestor role changes nothing.
    EXPECT_EQ(find(window, {"Bold"}, AccessibilityRole::button, AccessibilityRole::group).size(), 3u);
}

TEST_P(FindElementsTest, aToolbarNestedInPanelsIsFoundBreadthFirstButNotInsideAList) {
    auto list = window.child("AXList");
    titled(list.child("AXToolbar"), "AXButton", "Bold");
    // The window's frame, a filler and a panel around the toolbar, as GTK nests it.
    auto toolbar = window.group({}).group({}).child("AXToolbar");
    auto panel = toolbar.group({});
    titled(panel, "AXButton", "Italic");
    auto bold = titled(panel, "AXButton", "Bold");
    titled(window.group({}).group({}).group({}).child("AXToolbar"), "AXButton", "Bold");
    EXPECT_EQ(find(window, {"Bold"}, AccessibilityRole::button, AccessibilityRole::toolbar), (Elements{bold}));
}

TEST_P(FindElementsTest, targetsOutsideEveryListAreNotLookedForInLists) {
    auto list = window.child("AXList");
    titled(list.child("AXRow"), "AXButton", "Open");
    auto outside = titled(window, "AXButton", "Open");
    EXPECT_EQ(find(window, {"Open"}, AccessibilityRole::button, std::nullopt, ListAncestorRoleType::none()), (Elements{outside}));
    EXPECT_EQ(find(window, {"Open"}).size(), 2u);
}

TEST_P(FindElementsTest, aSingleTextAreaIsTheAnswerWhateverItsValue) {
    auto group = window.group({});
    auto area = group.child("AXTextArea").set("AXValue", std::string("draft"));
    EXPECT_EQ(find(group, {"final"}, AccessibilityRole::textArea, std::nullopt, ListAncestorRoleType::unknown(), "AXValue"),
              (Elements{area}));
    auto second = window.child("AXTextArea").set("AXValue", std::string("final"));
    EXPECT_EQ(find(group, {"final"}, AccessibilityRole::textArea, std::nullopt, ListAncestorRoleType::unknown(), "AXValue"),
              (Elements{second}));
    EXPECT_EQ(find(notes.element(), {"final"}, AccessibilityRole::textArea, std::nullopt, ListAncestorRoleType::unknown(), "AXValue"),
              Elements{});
}

TEST_P(FindElementsTest, wideNodesFindTheSameMatches) {
    for (int width : {15, 16, 40}) {
        auto parent = window.group({});
        Elements expected;
        for (int i = 0; i < width; ++i) {
            auto child = parent.group({});
            if (i % 3 == 0) expected.push_back(titled(child, "AXButton", "Go"));
            if (i % 5 == 0) {
                auto nested = child.group({});
                for (int k = 0; k < 20; ++k) {
                    auto leaf = nested.group({});
                    if (k % 7 == 0) expected.push_back(titled(leaf, "AXButton", "Go"));
                }
            }
        }
        auto found = find(parent, {"Go"});
        if (width < 16)
            EXPECT_EQ(found, expected) << width;  // sequential: child order
        else
            EXPECT_EQ(sorted(found), sorted(expected)) << width;
    }
}

TEST_P(FindElementsTest, searchEndsInTreesWithCyclesAndSelfChildren) {
    auto parent = window.group({});
    Elements kids;
    for (int i = 0; i < 20; ++i) kids.push_back(parent.group({}));
    auto match = titled(SimElement(desk.accessibility(), notes.index(), kids[3]), "AXButton", "Go");
    // Every child lists the parent, itself and a sibling as children again.
    for (std::size_t i = 0; i < kids.size(); ++i) tree.setValue(kids[i], "AXChildren", Elements{parent, kids[i], kids[(i + 1) % kids.size()], match});
    tree.setValue(parent, "AXChildren", [&] {
        auto all = kids;
        all.push_back(parent);
        return all;
    }());
    EXPECT_EQ(find(parent, {"Go"}), (Elements{match}));
}

INSTANTIATE_TEST_SUITE_P(Pools, FindElementsTest, ::testing::Values(Pool::manual, Pool::threads),
                         [](const ::testing::TestParamInfo<Pool>& pool) { return pool.param == Pool::manual ? "manualLoop" : "threadPool"; });

} // namespace
} // namespace quillory
