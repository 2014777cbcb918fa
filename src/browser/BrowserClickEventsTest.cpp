#include "browser/BrowserClickEvents.h"

#include "browser/testing/BrowserTesting.h"
#include "core/ManualRunLoop.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

std::shared_ptr<BrowserClickEvent> decodeClick(const char* fixture,
                                               const std::function<void(json::Object&)>& change = {}) {
    ManualRunLoop loop;
    auto body = testing::messageFixture(fixture);
    auto& event = body["browserEvent"].as_object();
    if (change) change(event);
    auto click = decodeBrowserClickEvent(event, loop.wallNow());
    EXPECT_TRUE(click) << (click ? "" : click.error().message());
    return click ? *click : nullptr;
}

TEST(BrowserClickEvents, keepTheFieldsAsSent) {
    auto click = decodeClick("click-structural.json", [](json::Object& o) {
        o["activeModifiers"] = json::Array{"shift", "shift", "command"};
        o.erase("pageRelativeLocation");
        o["buttonNumber"] = 2;
        o["clickNumberState"] = 3;
    });
    EXPECT_EQ(click->activeModifiers, (ModifierSet{Modifier::shift, Modifier::command}));
    EXPECT_FALSE(click->pageRelativeLocation);
    EXPECT_EQ(click->buttonNumber, 2u);
    EXPECT_EQ(click->clickNumberState, 3);
    EXPECT_EQ(click->windowRelativeLocation, (Point{120, 200}));
    EXPECT_EQ(click->windowSize, (Size{1280, 800}));
    EXPECT_EQ(click->identifyingNodeHandle->nodeName(), "LABEL");
    EXPECT_EQ(click->parentStructure->children->at(0)->ariaLabel, "Save");
    EXPECT_EQ(click->grandparentStructure, nullptr);
    EXPECT_EQ(click->neighboringElements->at(0).neighborEdgeToNodeCenterOffset, (Point{4, 8.5}));
    EXPECT_EQ(click->listAncestorIndexPathToElement, (std::vector<std::int64_t>{0, 2}));
    EXPECT_FALSE(click->listAncestorIdentifyingNodeTypeString);
    EXPECT_EQ(click->browserTabInfo.favIconUrl->buffer(), "https://example.com/favicon.ico");
    EXPECT_EQ(click->browserName, "chrome");
}

TEST(BrowserClickEvents, propertiesShowTheClickAndItsTab) {
    const EventProperties expected{
        {"eventID", "ev-1"},
        {"nodeName", "DIV"},
        {"numSiblingValues", "2"},
        {"textContentLength", "12"},
        {"ariaLabel", "Save"},
        {"numClasses", "2"},
        {"identifyingNodeTypeString", "inputIdentifiedByLabel"},
        {"buttonNumber", "0"},
        {"clickNumberState", "1"},
        {"windowRelativeLocation", "(120.0, 200.0)"},
        {"windowSize", "1280.0 x 800.0"},
        {"screenRelativeLocation", "(320.0, 425.5)"},
        {"offsetLocation", "(12.0, 6.0)"},
        {"activeModifiers", "shift"},
        {"parentStructure", "DIV"},
        {"grandparentStructure", "none"},
        {"nodeAdditionTriggeringEventID", "ev-0"},
        {"pageAreaPortion", "0.25"},
        {"userVisibleTextContent", "Save changes"},
        {"browserTabID", "12"},
        {"browserTabTitle", "Example"},
        {"browserTabUrl", "https://example.com/page"},
    };
    EXPECT_EQ(decodeClick("click-structural.json")->properties(), expected);

    auto sparse = decodeClick("click-structural.json", [](json::Object& o) {
        for (auto key : {"siblingValues", "ariaLabel", "pageAreaPortion", "nodeAdditionTriggeringEventID",
                         "userVisibleTextContent", "identifyingNodeTypeString", "parentStructure"})
            o.erase(key);
    });
    const auto entries = sparse->properties();
    const auto entry = [&](std::string_view key) {
        for (const auto& [k, v] : entries)
            if (k == key) return v;
        return std::string("(missing)");
    };
    EXPECT_EQ(entry("numSiblingValues"), "0");
    EXPECT_EQ(entry("ariaLabel"), "none");
    EXPECT_EQ(entry("pageAreaPortion"), "");
    EXPECT_EQ(entry("nodeAdditionTriggeringEventID"), "");
    EXPECT_EQ(entry("userVisibleTextContent"), "none");
    EXPECT_EQ(entry("identifyingNodeTypeString"), "none");
    EXPECT_EQ(entry("parentStructure"), "none");
}

TEST(BrowserClickEvents, inputAndAnchorAddTheirFieldsAndHideTheValue) {
    auto input = decodeClick("click-input.json");
    auto inputEntries = input->properties();
    ASSERT_EQ(inputEntries.size(), 26u);
    EXPECT_EQ(std::vector(inputEntries.end() - 4, inputEntries.end()),
              (EventProperties{{"placeholder", "Name"}, {"type", "text"}, {"value", "<redacted:2>"}, {"name", "username"}}));
    EXPECT_EQ(dynamic_cast<BrowserClickInputNodeEvent&>(*input).value, "pw");

    auto bare = decodeClick("click-input.json", [](json::Object& o) {
        o.erase("placeholder");
        o.erase("value");
        o["name"] = nullptr;
    });
    auto bareEntries = bare->properties();
    EXPECT_EQ(std::vector(bareEntries.end() - 4, bareEntries.end()),
              (EventProperties{{"placeholder", ""}, {"type", "text"}, {"value", ""}, {"name", ""}}));

    auto anchor = decodeClick("click-anchor.json");
    EXPECT_EQ(anchor->typeName(), "BrowserClickAnchorNodeEvent");
    EXPECT_EQ(anchor->properties().back(), (std::pair<std::string, std::string>{"href", "https://example.com/next"}));
    EXPECT_EQ(decodeClick("click-anchor.json", [](json::Object& o) { o.erase("href"); })->properties().back().second, "");
}

} // namespace
} // namespace quillory
