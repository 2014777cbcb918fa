#include "elements/AccessibilityRole.h"
#include "elements/AccessibilityWindow.h"
#include "elements/ListAncestorRoleType.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

json::Value parsed(std::string_view text) { return json::parse(text).value(); }

TEST(AccessibilityRole, ParsesExactRoleStringsOnly) {
    const std::pair<std::optional<std::string>, AccessibilityRole> liveReads[] = {
        {"AXButton", AccessibilityRole::button},
        {"AXMenuExtra", AccessibilityRole::menuExtra},
        {"AXDockItem", AccessibilityRole::dockItem},
        {"AXApplicationAlert", AccessibilityRole::applicationAlert},
        {"generic", AccessibilityRole::generic},
        {"axbutton", AccessibilityRole::generic},
        {"AXSlider", AccessibilityRole::generic},
        {std::nullopt, AccessibilityRole::generic},
    };
    for (const auto& [text, role] : liveReads) EXPECT_EQ(accessibilityRoleOfAXRole(text), role) << text.value_or("(none)");

    EXPECT_FALSE(accessibilityRoleFromRawValue("axbutton"));
    EXPECT_FALSE(accessibilityRoleFromRawValue("AXSlider"));
    EXPECT_FALSE(accessibilityRoleFromRawValue("unknown"));
    for (int i = 0; i <= static_cast<int>(AccessibilityRole::generic); ++i) {
        const auto role = static_cast<AccessibilityRole>(i);
        EXPECT_EQ(accessibilityRoleFromRawValue(rawValue(role)), role);
    }
}

TEST(AccessibilityRole, UnlistedRoleStringDoesNotDecode) {
    EXPECT_EQ(json::decode<AccessibilityRole>(parsed(R"("AXTable")")), AccessibilityRole::table);
    EXPECT_FALSE(json::decode<AccessibilityRole>(parsed(R"("AXSlider")")));
}

TEST(ListAncestorRoleType, ReadsTheThreeTypes) {
    EXPECT_EQ(ListAncestorRoleType::fromJson(parsed(R"({"type":"role","role":"AXList"})")),
              ListAncestorRoleType::role(AccessibilityRole::list));
    EXPECT_EQ(ListAncestorRoleType::fromJson(parsed(R"({"type":"none","role":"AXList"})")), ListAncestorRoleType::none());
    EXPECT_EQ(ListAncestorRoleType::fromJson(parsed(R"({"type":"unknown"})")), ListAncestorRoleType::unknown());
    for (const char* bad : {R"({"type":"role"})", R"({"type":"outline"})", R"({})", R"({"type":"role","role":"AXSlider"})"})
        EXPECT_FALSE(ListAncestorRoleType::fromJson(parsed(bad))) << bad;
    EXPECT_EQ(json::serialize(ListAncestorRoleType::role(AccessibilityRole::outline).toJson()),
              R"({"type":"role","role":"AXOutline"})");
}

TEST(AccessibilityWindow, OmitsAbsentTitleAndDocument) {
    const AccessibilityWindow window{std::nullopt, std::nullopt, Rect{{10, 20}, {300.5, 200}}, 42};
    const std::string written = json::serialize(window.toJson());
    EXPECT_EQ(written, R"({"frame":[[10,20],[300.5,200]],"id":42})");
    EXPECT_EQ(AccessibilityWindow::fromJson(parsed(written)), window);

    const AccessibilityWindow titled{"Doc", "file:///a", Rect{}, 1};
    EXPECT_EQ(AccessibilityWindow::fromJson(json::Value(titled.toJson())), titled);
    EXPECT_FALSE(AccessibilityWindow::fromJson(parsed(R"({"frame":[[0,0],[1,1]],"id":1.5})")));
}

} // namespace
} // namespace quillory
