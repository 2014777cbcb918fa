#include "elements/BrowserClickTargetStrategy.h"
#include "elements/ListElementIdentifier.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

json::Value parsed(std::string_view text) { return json::parse(text).value(); }

NeighboringBrowserElement neighborOn(Edge edge, std::string text) {
    BrowserElementHandle::Fields f;
    f.nodeName = "BUTTON";
    f.textContent = std::move(text);
    return {edge, BrowserElementHandle::make(std::move(f)), {3, 4}};
}

TEST(BrowserClickTargetStrategy, ReadsObjectAndLegacyStringForms) {
    using S = BrowserClickTargetStrategy;
    EXPECT_EQ(S::fromJson(parsed(R"({"strategy":"listElement"})")), S::listElement());
    EXPECT_EQ(S::fromJson(parsed(R"("listElement")")), S::listElement());
    EXPECT_EQ(S::fromJson(parsed(R"("elementFullText")")), S::elementFullText());
    EXPECT_EQ(json::serialize(S::fromJson(parsed(R"("element")"))->toJson()), R"({"strategy":"element"})");
    EXPECT_EQ(S::fromJson(parsed(R"({"strategy":"neighborRelative"})")).error().path, "neighboringElement");
    EXPECT_EQ(S::fromJson(parsed(R"("neighborRelative")")).error().message(),
              "Unrecognized ClickTargetStrategy strategy: neighborRelative");
    EXPECT_FALSE(S::fromJson(parsed(R"("screenRelative")")));

    const auto withNeighbor = S::neighborRelative(neighborOn(Edge::leading, "Go"));
    const auto written = withNeighbor.toJson();
    EXPECT_EQ(written.at("neighboringElement").at("handle").at("textContent").as_string(), "Go");
    const auto read = S::fromJson(json::Value(written));
    ASSERT_TRUE(read && read->neighbor());
    EXPECT_EQ(read->neighbor()->edge, Edge::leading);
}

TEST(BrowserClickTargetStrategy, NeighborsCompareByEdgeOnly) {
    using S = BrowserClickTargetStrategy;
    EXPECT_EQ(S::neighborRelative(neighborOn(Edge::top, "A")), S::neighborRelative(neighborOn(Edge::top, "B")));
    EXPECT_NE(S::neighborRelative(neighborOn(Edge::top, "A")), S::neighborRelative(neighborOn(Edge::bottom, "A")));
    EXPECT_NE(S::neighborRelative(neighborOn(Edge::top, "A")), S::element());
    EXPECT_NE(S::element(), S::elementFullText());
}

TEST(ListElementIdentifier, JsonAndDescriptions) {
    const auto first = ListElementIdentifier::fromJson(parsed(R"({"type":"first","index":3})"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->is<ListElementIdentifier::First>());
    EXPECT_EQ(json::serialize(first->toJson()), R"({"type":"first"})");
    EXPECT_EQ(ListElementIdentifier::fromJson(parsed(R"({"type":"nthFromLast"})")).error().path, "index");
    EXPECT_EQ(ListElementIdentifier::fromJson(parsed(R"({"type":"middle"})")).error().reason,
              "Unrecognized list element identifier type: middle");
    EXPECT_FALSE(ListElementIdentifier::fromJson(parsed(R"({"type":"nthFromFirst","index":2.5})")));
    const auto nth = ListElementIdentifier::fromJson(json::Value(ListElementIdentifier::nthFromLast(2).toJson()));
    ASSERT_TRUE(nth && nth->is<ListElementIdentifier::NthFromLast>());
    EXPECT_EQ(std::get<ListElementIdentifier::NthFromLast>(nth->kind).n, 2);

    const LocaleSettings english(LocaleSettings::Values{"en_US", "gregorian", "UTC"});
    EXPECT_EQ(ListElementIdentifier::nthFromLast(2).userVisibleDescription(english), "2nd from last");
    EXPECT_EQ(ListElementIdentifier::nthFromFirst(1).userVisibleDescription(english), "1st");
    EXPECT_EQ(ListElementIdentifier::first().userVisibleDescription(english), "first");
    EXPECT_EQ(ListElementIdentifier::last().userVisibleDescription(english), "last");
}

} // namespace
} // namespace quillory
