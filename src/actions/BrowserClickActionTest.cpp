#include "actions/BrowserClickAction.h"

#include "actions/testing/ClickActionTesting.h"
#include "actions/DockItemClickAction.h"
#include "elements/ListElementIdentifier.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using testing::clickRegistry;
using testing::keysOf;
using testing::roundTripped;

BrowserElementHandlePtr handle(std::string nodeName, std::string textContent,
                               std::optional<std::string> ariaLabel = std::nullopt) {
    BrowserElementHandle::Fields fields;
    fields.nodeName = std::move(nodeName);
    fields.textContent = std::move(textContent);
    fields.ariaLabel = std::move(ariaLabel);
    return BrowserElementHandle::make(std::move(fields));
}

std::shared_ptr<const LocaleSettings> english() {
    return std::make_shared<LocaleSettings>(LocaleSettings::Values{"en_US", "gregorian", "UTC"});
}

struct BrowserClickSpec {
    BrowserClickTargetStrategy strategy = BrowserClickTargetStrategy::element();
    BrowserElementHandlePtr handle = quillory::handle("BUTTON", "Save");
    std::string tabURL = "https://www.example.com/inbox";
    std::int64_t clicks = 1;
    std::uint32_t button = 0;
    ModifierSet modifiers;
    BrowserElementHandlePtr listAncestor;
    std::optional<std::vector<NeighboringBrowserElement>> neighbors;
    std::optional<std::vector<std::string>> siblings;
};

std::shared_ptr<BrowserClickAction> browserClick(BrowserClickSpec s) {
    return std::make_shared<BrowserClickAction>(
        ExtensionSupportedBrowser::chrome, boost::urls::url(s.tabURL), std::nullopt, std::move(s.handle), s.button,
        s.clicks, std::move(s.modifiers), 300, Point{4, 5}, std::move(s.listAncestor), std::nullopt, std::nullopt,
        Point{10, 20}, Size{1200, 900}, Point{110, 220}, std::move(s.siblings), std::move(s.strategy),
        std::move(s.neighbors), english());
}

NeighboringBrowserElement neighbor(Edge edge, BrowserElementHandlePtr h) { return {edge, std::move(h), {3, 4}}; }

// --- Stored form ----------------------------------------------------------------------------------

TEST(BrowserClickActionTest, writesAllKeysInOrderWithNullForAbsentOptionals) {
    const json::Object stored = browserClick({})->toJson();
    EXPECT_EQ(keysOf(stored),
              (std::vector<std::string>{"id", "originatingBrowser", "tabURL", "favIconURL", "waitTime", "buttonNumber",
                                        "clickNumberState", "handle", "activeModifiers", "offsetLocation",
                                        "browserClickTargetStrategy", "listAncestorHandle",
                                        "listAncestorIndexPathToElement", "listElementIdentifier",
                                        "neighboringElements", "pageRelativeLocation", "windowRelativeLocation",
                                        "windowSize", "screenRelativeLocation", "siblingValues", "nestedActions",
                                        "numPrefixItemsToSkip", "numSuffixItemsToSkip"}));
    for (const char* key : {"favIconURL", "listAncestorHandle", "listAncestorIndexPathToElement", "neighboringElements",
                            "pageRelativeLocation", "siblingValues", "nestedActions"})
        EXPECT_TRUE(stored.at(key).is_null()) << key;
}

TEST(BrowserClickActionTest, roundTripKeepsStoredFieldsAndResetsTheUnstoredOnes) {
    auto step = std::make_shared<BrowserClickAction>(
        ExtensionSupportedBrowser::firefox, boost::urls::url("https://example.com/list"),
        boost::urls::url("https://example.com/favicon.ico"), handle("LI", "Third"), 1, 2,
        ModifierSet{Modifier::alt}, 300, Point{4, 5}, handle("UL", ""), std::vector<std::int64_t>{0, 2},
        Point{40, 50.5}, Point{10, 20}, Size{1200, 900}, Point{110, 220}, std::vector<std::string>{"a", "b"},
        BrowserClickTargetStrategy::listElement(),
        std::vector<NeighboringBrowserElement>{neighbor(Edge::bottom, handle("SPAN", "Total"))}, english());
    step->setListElementIdentifier(ListElementIdentifier::nthFromLast(2));
    step->setHeldModifiers({Modifier::shift});
    step->setShouldAutomaticallyLaunchApp(true);
    step->setPreviouslySelectedApp(AccessibilityApp{"Notes", "com.apple.Notes"});
    step->setNestedActions(ActionList{std::make_shared<DockItemClickAction>()});
    step->setNumPrefixItemsToSkip(1);
    step->setNumSuffixItemsToSkip(3);

    auto read = std::dynamic_pointer_cast<BrowserClickAction>(roundTripped(step));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->toJson(), step->toJson());
    EXPECT_EQ(read->id(), step->id());
    EXPECT_TRUE(read->listElementIdentifier().is<ListElementIdentifier::NthFromLast>());
    ASSERT_TRUE(read->nestedActions());
    EXPECT_EQ(read->nestedActions()->size(), 1u);
    EXPECT_EQ(read->numSuffixItemsToSkip(), 3);
    EXPECT_TRUE(read->heldModifiers().empty());
    EXPECT_FALSE(read->previouslySelectedApp());
    EXPECT_FALSE(read->shouldAutomaticallyLaunchApp());
}

using ReadCase = testing::ReadCase<BrowserClickAction>;

class BrowserClickActionReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(BrowserClickActionReadTest, readsOrRejects) {
    json::Object stored = browserClick({.siblings = std::vector<std::string>{"x"}})->toJson();
    stored["favIconURL"] = "https://example.com/icon.png";
    stored["pageRelativeLocation"] = json::Array{1, 2};
    testing::expectRead(std::move(stored), GetParam(),
                        [](const json::Object& o) { return BrowserClickAction::fromJson(o, clickRegistry()); });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserClickActionReadTest,
    ::testing::Values(
        ReadCase{"missingIconAndPagePoint",
                 [](json::Object& o) {
                     o.erase("favIconURL");
                     o.erase("pageRelativeLocation");
                 },
                 true,
                 [](const BrowserClickAction& s) {
                     EXPECT_FALSE(s.favIconURL());
                     EXPECT_FALSE(s.pageRelativeLocation());
                 }},
        ReadCase{"malformedIconAndPagePoint",
                 [](json::Object& o) {
                     o["favIconURL"] = 17;
                     o["pageRelativeLocation"] = "here";
                     o["listAncestorHandle"] = json::Array{};
                 },
                 true,
                 [](const BrowserClickAction& s) {
                     EXPECT_FALSE(s.favIconURL());
                     EXPECT_FALSE(s.pageRelativeLocation());
                     EXPECT_FALSE(s.listAncestorHandle());
                 }},
        ReadCase{"nullSiblingsAndNested",
                 [](json::Object& o) {
                     o["siblingValues"] = nullptr;
                     o["nestedActions"] = nullptr;
                 },
                 true, [](const BrowserClickAction& s) { EXPECT_FALSE(s.siblingValues()); }},
        ReadCase{"strayUnstoredKeysAreIgnored",
                 [](json::Object& o) {
                     o["heldModifiers"] = json::Array{"shift"};
                     o["shouldAutomaticallyLaunchApp"] = true;
                 },
                 true,
                 [](const BrowserClickAction& s) {
                     EXPECT_TRUE(s.heldModifiers().empty());
                     EXPECT_FALSE(s.shouldAutomaticallyLaunchApp());
                 }},
        ReadCase{"missingSiblingValues", [](json::Object& o) { o.erase("siblingValues"); }, false},
        ReadCase{"missingNestedActions", [](json::Object& o) { o.erase("nestedActions"); }, false},
        ReadCase{"missingHandle", [](json::Object& o) { o.erase("handle"); }, false},
        ReadCase{"missingWindowSize", [](json::Object& o) { o.erase("windowSize"); }, false},
        ReadCase{"unknownBrowser", [](json::Object& o) { o["originatingBrowser"] = "safari"; }, false},
        ReadCase{"unknownStrategy",
                 [](json::Object& o) { o["browserClickTargetStrategy"] = json::Object{{"strategy", "nearby"}}; }, false},
        ReadCase{"unknownListIdentifier",
                 [](json::Object& o) { o["listElementIdentifier"] = json::Object{{"type", "middle"}}; }, false}),
    testing::caseName<ReadCase>);

// --- Titles ---------------------------------------------------------------------------------------

TEST(BrowserClickActionTest, clickWordingCountsModifiersAndButton) {
    struct Case {
        std::int64_t clicks;
        ModifierSet modifiers;
        std::uint32_t button;
        std::string wording;
    };
    for (const Case& c : {Case{1, {}, 0, "click"}, Case{2, {Modifier::command}, 0, "double Super+click"},
                          Case{3, {Modifier::shift}, 1, "triple Shift+right click"}, Case{0, {}, 0, "0x click"},
                          Case{4, {}, 2, "4x middle click"}, Case{1, {Modifier::alt, Modifier::command}, 7,
                                                                  "Alt+Super+click button 7"}}) {
        auto step = browserClick({.clicks = c.clicks, .button = c.button, .modifiers = c.modifiers});
        EXPECT_EQ(userVisibleClickTypeDescription(*step), c.wording);
    }
}

TEST(BrowserClickActionTest, targetDescriptionFollowsTheStrategy) {
    struct Case {
        BrowserClickSpec spec;
        std::string title;
    };
    const auto listed = [](ListElementIdentifier id) {
        auto step = browserClick({.strategy = BrowserClickTargetStrategy::listElement()});
        step->setListElementIdentifier(std::move(id));
        return step->title();
    };
    for (const Case& c :
         {Case{{.handle = handle("BUTTON", "  Save changes  ")}, "click \"Save changes\""},
          Case{{.handle = handle("P", "Line one\nLine two")}, "click \"Line one\""},
          Case{{.strategy = BrowserClickTargetStrategy::elementFullText(), .handle = handle("P", "Line one\nLine two")},
               "click \"Line one\u23CELine two\""},
          Case{{.strategy = BrowserClickTargetStrategy::toggleableWordElement(), .handle = handle("BUTTON", "Mute all")},
               "click Mute/Unmute all"},
          Case{{.strategy = BrowserClickTargetStrategy::toggleableWordElement(), .handle = handle("BUTTON", "Send")},
               "click "},
          Case{{.strategy = BrowserClickTargetStrategy::neighborRelative(neighbor(Edge::trailing, handle("LABEL", "Name"))),
                .handle = handle("DIV", "")},
               "click the text left of \"Name\""},
          Case{{.strategy = BrowserClickTargetStrategy::neighborRelative(neighbor(Edge::top, handle("SPAN", "Total"))),
                .handle = handle("BUTTON", "Pay")},
               "click the button below \"Total\""}})
        EXPECT_EQ(browserClick(c.spec)->title(), c.title);
    EXPECT_EQ(listed(ListElementIdentifier::nthFromLast(2)), "click the 2nd from last item in the list");
    EXPECT_EQ(listed(ListElementIdentifier::first()), "click the first item in the list");
}

TEST(BrowserClickActionTest, fullTextAndListItemQueries) {
    EXPECT_TRUE(browserClick({.handle = handle("P", "Line one\nLine two")})->hasDistinctFullTextDescription());
    EXPECT_FALSE(browserClick({.handle = handle("P", "Line one \n ")})->hasDistinctFullTextDescription());

    auto step = browserClick({});
    EXPECT_FALSE(step->isTargetingFirstListItem());  // first, but not the list strategy
    step->setBrowserClickTargetStrategy(BrowserClickTargetStrategy::listElement());
    EXPECT_TRUE(step->isTargetingFirstListItem());
    EXPECT_FALSE(step->isTargetingLastListItem());
    step->setListElementIdentifier(ListElementIdentifier::last());
    EXPECT_TRUE(step->isTargetingLastListItem());
}

TEST(BrowserClickActionTest, scopeIsTheTabsSiteWithoutAnExactLeadingWww) {
    const auto scopeOf = [](std::string url) { return browserClick({.tabURL = std::move(url)})->scope(); };
    EXPECT_EQ(scopeOf("https://www.example.com/a"), AppScope::website("example.com"));
    EXPECT_EQ(scopeOf("https://WWW.example.com/a"), AppScope::website("WWW.example.com"));
    EXPECT_EQ(scopeOf("https://www2.example.com/a"), AppScope::website("www2.example.com"));
    EXPECT_EQ(scopeOf("about:blank"), AppScope::app(applicationOf(ExtensionSupportedBrowser::chrome)));
    EXPECT_EQ(browserClick({})->app(), applicationOf(ExtensionSupportedBrowser::chrome));
}

// --- Copy and debug text --------------------------------------------------------------------------

TEST(BrowserClickActionTest, copyKeepsTheListItemAndCopiesTheHandles) {
    auto step = browserClick({.strategy = BrowserClickTargetStrategy::listElement(), .listAncestor = handle("UL", "")});
    step->setListElementIdentifier(ListElementIdentifier::nthFromLast(2));
    step->setPreviouslySelectedApp(AccessibilityApp{"Notes", "com.apple.Notes"});
    step->setHeldModifiers({Modifier::shift});
    step->setShouldAutomaticallyLaunchApp(true);
    step->setNestedActions(ActionList{});
    step->setNumPrefixItemsToSkip(2);

    auto copied = std::dynamic_pointer_cast<BrowserClickAction>(step->copy());
    ASSERT_TRUE(copied);
    EXPECT_NE(copied->id(), step->id());
    EXPECT_TRUE(copied->browserClickTargetStrategy().is<BrowserClickTargetStrategy::ListElement>());
    EXPECT_TRUE(copied->listElementIdentifier().is<ListElementIdentifier::NthFromLast>());
    EXPECT_EQ(copied->title(), step->title());
    EXPECT_NE(copied->handle(), step->handle());
    EXPECT_EQ(copied->handle()->toJson(), step->handle()->toJson());
    ASSERT_TRUE(copied->listAncestorHandle());
    EXPECT_NE(copied->listAncestorHandle(), step->listAncestorHandle());
    EXPECT_EQ(copied->previouslySelectedApp(), step->previouslySelectedApp());
    EXPECT_TRUE(copied->heldModifiers().empty());
    EXPECT_FALSE(copied->shouldAutomaticallyLaunchApp());
    EXPECT_FALSE(copied->nestedActions());
    EXPECT_EQ(copied->numPrefixItemsToSkip(), 0);
}

TEST(BrowserClickActionTest, debugText) {
    EXPECT_EQ(browserClick({.modifiers = {Modifier::command}, .siblings = std::vector<std::string>{"a", "b"}})->description(),
              "<BrowserClickAction \n\t waitTime=300 \n\t numSiblingValues=2 \n\t handle=quillory::BrowserElementHandle"
              " \n\t activeModifiers=\u2318>");
    EXPECT_NE(browserClick({})->description().find("numSiblingValues=0"), std::string::npos);
}

} // namespace
} // namespace quillory
