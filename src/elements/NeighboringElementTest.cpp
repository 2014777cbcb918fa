#include "elements/ClickTargetStrategy.h"
#include "elements/NeighboringElement.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

NeighboringElement neighbor(std::string value, AccessibilityRole role, Edge edge = Edge::top) {
    NeighboringElement n;
    n.edge = edge;
    n.elementClickTarget.attributeIdentifier = {"AXTitle", std::move(value)};
    n.elementClickTarget.accessibilityRole = role;
    return n;
}

std::string repeated(std::string_view piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

TEST(NeighboringElement, NeighborPhrases) {
    using R = AccessibilityRole;
    const std::string thumbs = "\U0001F44D\U0001F3FD";  // one character, four code points
    struct Case {
        std::string value;
        R role;
        std::string quoted;
        std::string bare;
    };
    const Case cases[] = {
        {" \tOK\n ", R::button, R"(the "OK" button)", "the OK button"},
        {"Name", R::popUpButton, R"(the "Name" button)", "the Name button"},
        {"", R::textField, "the text field", "the text field"},
        {" \n ", R::textField, "the text field", "the text field"},
        {"Notes", R::textArea, R"(the "Notes" text area)", "the Notes text area"},
        {"first\nsecond", R::staticText, R"("first second")", "first second"},
        {"", R::group, R"("")", ""},
        {repeated(thumbs, 50), R::staticText, "\"" + repeated(thumbs, 50) + "\"", repeated(thumbs, 50)},
        {repeated(thumbs, 51), R::staticText, "\"" + repeated(thumbs, 49) + "…\"", repeated(thumbs, 49) + "…"},
        {repeated("a", 60), R::staticText, "\"" + repeated("a", 49) + "…\"", repeated("a", 49) + "…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto n = neighbor(c.value, c.role);
        EXPECT_EQ(n.neighborDescription(true), c.quoted);
        EXPECT_EQ(n.neighborDescription(false), c.bare);
    }
    EXPECT_EQ(neighbor("Notes", R::textArea, Edge::trailing).relativePositionDescription(),
              R"(left of the "Notes" text area)");
    EXPECT_EQ(neighbor("Go", R::button, Edge::top).relativePositionDescription(), R"(below the "Go" button)");
}

TEST(NeighboringElement, JsonRequiresAllKeysAndAValidEdge) {
    auto n = neighbor("Go", AccessibilityRole::button, Edge::bottom);
    n.windowRelativeCoordinate = {5, 6};
    n.neighborEdgeToNodeCenterOffset = {-1.5, 2};
    const auto written = n.toJson();
    EXPECT_EQ(json::serialize(written.at("edge")), "2");
    const auto read = NeighboringElement::fromJson(json::Value(written));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->edge, Edge::bottom);
    EXPECT_EQ(read->neighborEdgeToNodeCenterOffset, (Point{-1.5, 2}));

    json::Object badEdge = written;
    badEdge["edge"] = 4;
    EXPECT_FALSE(NeighboringElement::fromJson(json::Value(badEdge)));
    for (const char* key : {"edge", "elementClickTarget", "windowRelativeCoordinate", "neighborEdgeToNodeCenterOffset"}) {
        json::Object missing = written;
        missing.erase(key);
        const auto result = NeighboringElement::fromJson(json::Value(missing));
        ASSERT_FALSE(result) << key;
        EXPECT_EQ(result.error().path, key);
    }
}

TEST(ClickTargetStrategy, ReadsObjectAndLegacyStringForms) {
    const auto parsed = [](const char* text) { return ClickTargetStrategy::fromJson(json::parse(text).value()); };
    EXPECT_EQ(parsed(R"({"strategy":"element"})"), ClickTargetStrategy::element());
    EXPECT_EQ(parsed(R"("element")"), ClickTargetStrategy::element());
    EXPECT_EQ(parsed(R"("windowRelative")"), ClickTargetStrategy::windowRelative());
    EXPECT_EQ(parsed(R"({"strategy":"screenRelative","neighboringElement":5})"), ClickTargetStrategy::screenRelative());
    EXPECT_EQ(json::serialize(parsed(R"("toggleableWordElement")")->toJson()), R"({"strategy":"toggleableWordElement"})");

    const auto noNeighbor = parsed(R"({"strategy":"neighborRelative"})");
    ASSERT_FALSE(noNeighbor);
    EXPECT_EQ(noNeighbor.error().path, "neighboringElement");
    const auto bare = parsed(R"("neighborRelative")");
    ASSERT_FALSE(bare);
    EXPECT_EQ(bare.error().message(), "Unrecognized ClickTargetStrategy strategy: neighborRelative");
    EXPECT_EQ(parsed(R"({"strategy":"pointer"})").error().message(), "Unrecognized ClickTargetStrategy strategy: pointer");
    EXPECT_FALSE(parsed(R"({"strategy":3})"));
    EXPECT_FALSE(parsed("7"));

    const auto withNeighbor = ClickTargetStrategy::neighborRelative(neighbor("Go", AccessibilityRole::button, Edge::leading));
    const auto roundTrip = ClickTargetStrategy::fromJson(json::Value(withNeighbor.toJson()));
    ASSERT_TRUE(roundTrip && roundTrip->neighbor());
    EXPECT_EQ(roundTrip->neighbor()->elementClickTarget.attributeIdentifier.value, "Go");
}

TEST(ClickTargetStrategy, NeighborsCompareByEdgeOnly) {
    auto a = neighbor("Go", AccessibilityRole::button, Edge::top);
    auto b = neighbor("Stop", AccessibilityRole::textField, Edge::top);
    b.windowRelativeCoordinate = {100, 100};
    EXPECT_EQ(ClickTargetStrategy::neighborRelative(a), ClickTargetStrategy::neighborRelative(b));
    EXPECT_NE(ClickTargetStrategy::neighborRelative(a),
              ClickTargetStrategy::neighborRelative(neighbor("Go", AccessibilityRole::button, Edge::bottom)));
    EXPECT_NE(ClickTargetStrategy::neighborRelative(a), ClickTargetStrategy::element());
    EXPECT_NE(ClickTargetStrategy::element(), ClickTargetStrategy::toggleableWordElement());
}

TEST(MenuItemClickTargetStrategy, StoredAsItsExactName) {
    for (auto s : {MenuItemClickTargetStrategy::exactMatch, MenuItemClickTargetStrategy::toggleableWordSuffix})
        EXPECT_EQ(json::decode<MenuItemClickTargetStrategy>(json::encode(s)), s);
    EXPECT_EQ(json::serialize(json::encode(MenuItemClickTargetStrategy::exactMatch)), R"("exactMatch")");
    EXPECT_FALSE(json::decode<MenuItemClickTargetStrategy>(json::parse(R"("ExactMatch")").value()));
}

} // namespace
} // namespace quillory
