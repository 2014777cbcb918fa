#include "elements/AccessibilityData.h"

#include "model/Action.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(AccessibilityDataType, AppOfEachCase) {
    const AccessibilityApp editor{"Editor", "com.example.editor"};
    using T = AccessibilityDataType;
    DockItemAccessibilityData dock;
    dock.app = dockApplication();
    dock.dockItemName = "Editor";
    dock.appBundleIdentifier = editor.bundleIdentifier;
    MenuBarItemAccessibilityData menuBar;
    menuBar.app = editor;
    MenuItemAccessibilityData menu;
    menu.app = editor;

    EXPECT_EQ(T{T::DockItem{dock}}.app(), dockApplication());
    EXPECT_EQ(T{T::DockItem{}}.app(), dockApplication());
    EXPECT_EQ(T{T::MenuBarItem{menuBar}}.app(), std::nullopt);
    EXPECT_EQ(T{T::MenuItem{menu}}.app(), editor);
    EXPECT_EQ(T{T::MenuItem{}}.app(), std::nullopt);
    EXPECT_EQ(T::generic(std::nullopt).app(), std::nullopt);
    EXPECT_EQ(T::generic(editor).app(), editor);
}

TEST(AttributeIdentifiedAccessibilityData, JsonOmitsAbsentOptionals) {
    AttributeIdentifiedAccessibilityData data;
    data.role = AccessibilityRole::checkBox;
    data.window = {"Settings", std::nullopt, Rect{{0, 0}, {10, 10}}, 7};
    data.app = {"Editor", "com.example.editor"};
    data.attribute = "AXTitle";
    data.value = "Wrap";
    data.siblingValues = std::vector<std::string>{};
    data.listAncestorRoleType = ListAncestorRoleType::role(AccessibilityRole::table);
    const auto written = json::serialize(data.toJson());
    EXPECT_EQ(written, R"({"role":"AXCheckBox","window":{"title":"Settings","frame":[[0,0],[10,10]],"id":7},)"
                       R"("app":)" + json::serialize(data.app.toJson()) +
                           R"(,"attribute":"AXTitle","value":"Wrap","siblingValues":[],)"
                           R"("listAncestorRoleType":{"type":"role","role":"AXTable"}})");
    const auto read = AttributeIdentifiedAccessibilityData::fromJson(json::parse(written).value());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->window, data.window);
    EXPECT_EQ(read->siblingValues, data.siblingValues);
    EXPECT_FALSE(read->elementSize || read->identifyingAncestorRole);
}

} // namespace
} // namespace quillory

namespace quillory {
namespace {

TEST(TopLevelMenuBarItemHandle, IdentifierIsOptionalAndIsExtraRequired) {
    EXPECT_EQ(json::serialize(TopLevelMenuBarItemHandle{std::nullopt, true}.toJson()), R"({"isExtra":true})");
    const auto file = TopLevelMenuBarItemHandle::fromJson(
        json::parse(R"({"attributeIdentifier":{"attribute":"AXTitle","value":"File"},"isExtra":false})").value());
    ASSERT_TRUE(file && file->attributeIdentifier);
    EXPECT_EQ(file->attributeIdentifier->value, "File");
    EXPECT_FALSE(TopLevelMenuBarItemHandle::fromJson(json::parse(R"({"isExtra":true})").value())->attributeIdentifier);
    EXPECT_FALSE(TopLevelMenuBarItemHandle::fromJson(json::parse(R"({"attributeIdentifier":null})").value()));
}

} // namespace
} // namespace quillory
