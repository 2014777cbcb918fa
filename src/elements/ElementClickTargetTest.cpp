#include "elements/ElementClickTarget.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

ElementClickTarget target(std::string value, AccessibilityRole role = AccessibilityRole::button,
                          std::optional<AccessibilityRole> ancestor = std::nullopt) {
    ElementClickTarget t;
    t.attributeIdentifier = {"AXTitle", std::move(value)};
    t.accessibilityRole = role;
    t.ancestorRole = ancestor;
    return t;
}

std::vector<std::string> candidateValues(const ElementClickTarget& t) {
    std::vector<std::string> values;
    for (const auto& id : t.candidateAttributeIdentifiers()) {
        EXPECT_EQ(id.attribute, "AXTitle");
        values.push_back(id.value);
    }
    return values;
}

TEST(ElementClickTarget, DescriptionsAndCandidates) {
    struct Case {
        ElementClickTarget target;
        std::string description;
        std::optional<std::string> toggleDescription;
        std::vector<std::string> candidates;
    };
    const Case cases[] = {
        {target("Mute", AccessibilityRole::button, AccessibilityRole::toolbar), " Mute in the toolbar",
         " Mute/Unmute in the toolbar", {"Mute", "Unmute"}},
        {target("Disconnect VPN"), " Disconnect VPN", " Connect/Disconnect VPN", {"Connect VPN", "Disconnect VPN"}},
        {target("Mute Microphone"), " Mute Microphone", " Mute/Unmute Microphone", {"Mute Microphone", "Unmute Microphone"}},
        {target("Mute notes", AccessibilityRole::textArea), " on text area", std::nullopt, {"Mute notes"}},
        {target("close button"), " close", std::nullopt, {"close button"}},
        {target("minimize button"), " minimize", std::nullopt, {"minimize button"}},
        {target("Close Button"), " Close Button", std::nullopt, {"Close Button"}},
        {target(""), " ", std::nullopt, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.attributeIdentifier.value);
        EXPECT_EQ(c.target.targetDescription(), c.description);
        EXPECT_EQ(c.target.toggleableWordDescription(), c.toggleDescription);
        EXPECT_EQ(candidateValues(c.target), c.candidates);
    }
}

TEST(ElementClickTarget, JsonKeepsKeyOrderAndOmitsAbsentFields) {
    ElementClickTarget t = target("Save", AccessibilityRole::button, AccessibilityRole::toolbar);
    t.elementSize = Size{40, 20};
    t.listAncestorRoleType = ListAncestorRoleType::none();
    t.offsetLocation = Point{12, 8};
    const std::string expected =
        R"({"attributeIdentifier":{"attribute":"AXTitle","value":"Save"},"accessibilityRole":"AXButton",)"
        R"("elementSize":[40,20],"ancestorRole":"AXToolbar","listAncestorRoleType":{"type":"none"},"offsetLocation":[12,8]})";
    EXPECT_EQ(json::serialize(t.toJson()), expected);

    const auto minimal = json::parse(R"({"attributeIdentifier":{"attribute":"AXHelp","value":"x"},)"
                                     R"("accessibilityRole":"AXCell","ancestorRole":null,"listAncestorRoleType":{"type":"unknown"}})")
                             .value();
    const auto read = ElementClickTarget::fromJson(minimal);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->elementSize || read->ancestorRole || read->offsetLocation || read->placeholderValue);
    EXPECT_EQ(json::serialize(read->toJson()),
              R"({"attributeIdentifier":{"attribute":"AXHelp","value":"x"},"accessibilityRole":"AXCell",)"
              R"("listAncestorRoleType":{"type":"unknown"}})");
}

TEST(ElementClickTarget, RequiredKeysAndRolesAreEnforced) {
    const char* bad[] = {
        R"({"attributeIdentifier":{"attribute":"AXTitle","value":"x"},"accessibilityRole":"AXButton"})",
        R"({"attributeIdentifier":{"attribute":"AXTitle","value":"x"},"accessibilityRole":"AXSlider","listAncestorRoleType":{"type":"none"}})",
        R"({"attributeIdentifier":{"attribute":"AXTitle"},"accessibilityRole":"AXButton","listAncestorRoleType":{"type":"none"}})",
    };
    for (const char* text : bad) EXPECT_FALSE(ElementClickTarget::fromJson(json::parse(text).value())) << text;
    const auto missing = ElementClickTarget::fromJson(json::parse(bad[0]).value());
    EXPECT_EQ(missing.error().path, "listAncestorRoleType");

    // Optional keys are lenient: an unreadable value is simply absent.
    const auto lenient = ElementClickTarget::fromJson(
        json::parse(R"({"attributeIdentifier":{"attribute":"AXTitle","value":"x"},"accessibilityRole":"AXButton",)"
                    R"("listAncestorRoleType":{"type":"none"},"elementSize":"big","ancestorRole":"AXSlider"})")
            .value());
    ASSERT_TRUE(lenient);
    EXPECT_FALSE(lenient->elementSize || lenient->ancestorRole);
}

} // namespace
} // namespace quillory
