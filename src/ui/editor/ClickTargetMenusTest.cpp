#include "ui/editor/ClickTargetMenus.h"

#include "core/LocaleSettings.h"
#include "core/Text.h"
#include "core/ManualRunLoop.h"
#include "elements/ListElementIdentifier.h"
#include "model/MacroSaver.h"
#include "model/UndoManager.h"
#include "model/testing/MacroSaverTesting.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillory {
namespace {

ElementClickTarget target(std::string value, AccessibilityRole role = AccessibilityRole::button) {
    ElementClickTarget t;
    t.attributeIdentifier = {"AXTitle", std::move(value)};
    t.accessibilityRole = role;
    return t;
}

NeighboringElement neighbor(Edge edge, std::string title) { return {edge, target(std::move(title), AccessibilityRole::staticText), {7, 9}, {1, 2}}; }

std::shared_ptr<SystemClickAction> systemClick(ClickTargetStrategy strategy, std::optional<ElementClickTarget> t,
                                               std::vector<NeighboringElement> neighbors = {}) {
    return std::make_shared<SystemClickAction>(1, 1, 0, std::move(strategy), std::move(t), std::move(neighbors), ModifierSet{},
                                               Point{110, 70}, Point{10, 20}, AccessibilityApp{"Mail", "com.apple.mail"},
                                               std::nullopt, true, 250, std::nullopt);
}

BrowserElementHandlePtr handle(std::string nodeName, std::string textContent) {
    BrowserElementHandle::Fields fields;
    fields.nodeName = std::move(nodeName);
    fields.textContent = std::move(textContent);
    return BrowserElementHandle::make(std::move(fields));
}

std::shared_ptr<BrowserClickAction> browserClick(BrowserClickTargetStrategy strategy, BrowserElementHandlePtr h,
                                                 BrowserElementHandlePtr listAncestor = nullptr,
                                                 std::optional<std::vector<NeighboringBrowserElement>> neighbors = std::nullopt) {
    return std::make_shared<BrowserClickAction>(
        ExtensionSupportedBrowser::chrome, boost::urls::url("https://www.example.com/inbox"), std::nullopt, std::move(h), 0, 1,
        ModifierSet{}, 300, Point{4, 5}, std::move(listAncestor), std::nullopt, std::nullopt, Point{10, 20}, Size{1200, 900},
        Point{110, 220}, std::nullopt, std::move(strategy), std::move(neighbors),
        std::make_shared<LocaleSettings>(LocaleSettings::Values{"en_US", "gregorian", "UTC"}));
}

// The menu as lines: "-" for a separator, "✓ " before a ticked item.
std::vector<std::string> lines(const platform::Menu& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu.items)
        out.push_back(item.separator ? "-" : (item.state == platform::CheckState::on ? "✓ " : "") + item.title);
    return out;
}

using quillory::testing::CountingSaver;

struct ClickTargetMenus : ::testing::Test {
    ManualRunLoop loop;
    UndoManager undo{loop};
    CountingSaver saver;
    int renders = 0;
    std::vector<Uuid> converted;
    ClickTargetMenuServices services{{undo, saver, [] { return std::shared_ptr<Macro>(); }},
                                     [this] { ++renders; },
                                     [this](const Uuid& id, ExtensionSupportedBrowser) { converted.push_back(id); },
                                     [this] { saver.save(); }};

    const platform::MenuItem& item(const platform::Menu& menu, std::string_view title) {
        for (const auto& i : menu.items)
            if (i.title == title) return i;
        ADD_FAILURE() << "no item " << title;
        return menu.items.front();
    }
    void choose(const platform::Menu& menu, std::string_view title) {
        const auto& chosen = item(menu, title);
        chosen.onSelect(chosen);
    }
};

TEST_F(ClickTargetMenus, aSystemClickOffersItsTargetsNeighboursInEdgeRankAndThePoint) {
    const auto step = systemClick(ClickTargetStrategy::element(), target("Mute all"),
                                  {neighbor(Edge::leading, "Name"), neighbor(Edge::top, "Title"), neighbor(Edge::trailing, "Size"),
                                   neighbor(Edge::bottom, "Footer")});
    const auto menu = systemClickTargetMenu(step, services);
    EXPECT_EQ(menu.title, "Alternatives");
    const auto shown = lines(menu);
    ASSERT_EQ(shown.size(), 9u);
    EXPECT_EQ(shown[0], text::trimmed(step->elementClickTarget()->toggleableWordDescription().value()));
    EXPECT_EQ(shown[1], "✓ " + text::trimmed(step->elementClickTarget()->targetDescription()));
    EXPECT_EQ(shown[2], "-");
    EXPECT_TRUE(shown[3].starts_with("the button above")) << shown[3];
    EXPECT_TRUE(shown[4].starts_with("the button below")) << shown[4];
    EXPECT_TRUE(shown[5].starts_with("the button left of")) << shown[5];
    EXPECT_TRUE(shown[6].starts_with("the button right of")) << shown[6];
    EXPECT_EQ(shown[7], "-");
    EXPECT_EQ(shown[8], "At point...");
    // The step's own list keeps its order.
    EXPECT_EQ(step->neighboringElements().front().edge, Edge::leading);
}

TEST_F(ClickTargetMenus, theSystemClickMenuFollowsTheStrategyAndTheRecordedData) {
    struct Case {
        const char* name;
        ClickTargetStrategy strategy;
        std::optional<ElementClickTarget> target;
        std::vector<NeighboringElement> neighbors;
        std::vector<std::string> expected;
    };
    const auto plain = target("Save");
    const std::string element = text::trimmed(plain.targetDescription());
    const auto next = neighbor(Edge::top, "Name");
    const std::string nextTitle = "the button " + next.relativePositionDescription();
    const Case cases[] = {
        {"coordinate", ClickTargetStrategy::windowRelative(), plain, {next}, {"-", nextTitle, "-", "✓ At point..."}},
        {"screen point", ClickTargetStrategy::screenRelative(), plain, {}, {element, "At point..."}},
        {"no target", ClickTargetStrategy::element(), std::nullopt, {next}, {"-", next.relativePositionDescription(), "-", "At point..."}},
        {"neighbour", ClickTargetStrategy::neighborRelative(next), plain, {next}, {element, "-", "✓ " + nextTitle, "-", "At point..."}},
        {"text area", ClickTargetStrategy::element(), target("Mute all", AccessibilityRole::textArea), {},
         {"✓ on text area", "At point..."}},
    };
    for (const auto& c : cases) EXPECT_EQ(lines(systemClickTargetMenu(systemClick(c.strategy, c.target, c.neighbors), services)), c.expected) << c.name;
}

TEST_F(ClickTargetMenus, aNeighboursTitleNamesTheRoleOfTheStepsOwnTarget) {
    const auto next = neighbor(Edge::bottom, "Name");
    const std::string where = next.relativePositionDescription();
    const std::pair<AccessibilityRole, std::string> cases[] = {
        {AccessibilityRole::checkBox, "the button " + where},   {AccessibilityRole::popUpButton, "the button " + where},
        {AccessibilityRole::textField, "the text field " + where}, {AccessibilityRole::textArea, "the text area " + where},
        {AccessibilityRole::staticText, "the text " + where},   {AccessibilityRole::image, where},
    };
    for (const auto& [role, expected] : cases) {
        const auto menu = systemClickTargetMenu(systemClick(ClickTargetStrategy::element(), target("Save", role), {next}), services);
        const auto shown = lines(menu);
        EXPECT_NE(std::ranges::find(shown, expected), shown.end()) << rawValue(role) << ": " << ::testing::PrintToString(shown);
    }
}

TEST_F(ClickTargetMenus, longAndManyLinedTargetDescriptionsFitOneLine) {
    const auto sixty = std::string(60, 'x');
    const auto long_ = systemClickTargetMenu(systemClick(ClickTargetStrategy::element(), target(sixty, AccessibilityRole::staticText)), services);
    const auto title = long_.items.front().title;
    EXPECT_TRUE(title.ends_with("\u2026")) << title;
    EXPECT_EQ(title.size(), 49 + std::string("\u2026").size());
    const auto lined = systemClickTargetMenu(systemClick(ClickTargetStrategy::element(), target("one\ntwo", AccessibilityRole::staticText)), services);
    EXPECT_NE(lined.items.front().title.find("\u23CE"), std::string::npos) << lined.items.front().title;
    EXPECT_EQ(lined.items.front().title.find('\n'), std::string::npos);
}

TEST_F(ClickTargetMenus, aSystemClickChoiceIsOneUndoStepAndRendersThePage) {
    const auto step = systemClick(ClickTargetStrategy::element(), target("Save"), {neighbor(Edge::top, "Name")});
    choose(systemClickTargetMenu(step, services), "At point...");
    EXPECT_TRUE(step->clickTargetStrategy().is<ClickTargetStrategy::WindowRelative>());
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(undo.undoActionName(), "Change Click Target");
    undo.undo();
    EXPECT_TRUE(step->clickTargetStrategy().is<ClickTargetStrategy::Element>());

    // A sender without a payload of this menu changes nothing.
    platform::MenuItem stray;
    systemClickActionMenuItemSelected(&stray, services);
    systemClickActionMenuItemSelected(nullptr, services);
    EXPECT_EQ(renders, 1);
}

TEST_F(ClickTargetMenus, aBrowserClickOffersItsElementListPlacesAndThePointAndSavesChoices) {
    const auto h = handle("BUTTON", "Save");
    const auto step = browserClick(BrowserClickTargetStrategy::element(), h, handle("UL", ""),
                                   std::vector<NeighboringBrowserElement>{{Edge::trailing, handle("SPAN", "Size"), {3, 4}},
                                                                          {Edge::top, handle("SPAN", "Name"), {3, 4}}});
    const auto menu = browserClickTargetMenu(step, services);
    const auto shown = lines(menu);
    const auto noun = BrowserElementHandle::elementNoun("BUTTON").value_or("text");
    const std::vector<std::string> expected{"✓ " + h->elementDescription(true, true),
                                            "-",
                                            "the " + noun + " " + menu.items[2].title.substr(("the " + noun + " ").size()),
                                            menu.items[3].title,
                                            "-",
                                            "the first item in the list",
                                            "the last item in the list",
                                            "-",
                                            "At point..."};
    EXPECT_EQ(shown, expected);
    EXPECT_NE(shown[2].find("below"), std::string::npos) << shown[2];
    EXPECT_NE(shown[3].find("left of"), std::string::npos) << shown[3];

    choose(menu, "the last item in the list");
    EXPECT_TRUE(step->browserClickTargetStrategy().is<BrowserClickTargetStrategy::ListElement>());
    EXPECT_TRUE(step->listElementIdentifier().is<ListElementIdentifier::Last>());
    EXPECT_EQ(saver.saves, 1);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(lines(browserClickTargetMenu(step, services))[6], "✓ the last item in the list");

    choose(menu, "At point...");
    EXPECT_EQ(converted, std::vector<Uuid>{step->id()});
    EXPECT_EQ(renders, 2);
}

TEST_F(ClickTargetMenus, aBrowserClickWithoutAListStillSeparatesThePoint) {
    const auto step = browserClick(BrowserClickTargetStrategy::element(), handle("A", "Inbox"));
    EXPECT_EQ(lines(browserClickTargetMenu(step, services)).size(), 3u);
    EXPECT_EQ(lines(browserClickTargetMenu(step, services))[1], "-");
}

} // namespace
} // namespace quillory
