#pragma once

#include "elements/AccessibilityData.h"
#include "model/AccessibilityAppWorkspace.h"
#include "platform/AccessibilityTree.h"
#include "platform/WindowList.h"
#include "platform/Workspace.h"

namespace quillory {

// The roles described by one identifying attribute; also the roles a click's neighbour may have.
bool isIdentifiableRole(AccessibilityRole role);

// Describes a live element at record time, as the value from which the recorded step finds it again. Menu
// items by their place in the menus, Dock items by name, controls and list content by one identifying attribute,
// anything else by its application. Reads synchronously on the main thread, never fails, keeps nothing.
class AccessibilityDataTypeBuilder {
public:
    AccessibilityDataTypeBuilder(platform::AccessibilityTree& tree, platform::Workspace& workspace,
                                 const platform::WindowList& windowList, const AccessibilityAppWorkspace& apps);

    // The entry point; it uses the four builders below.
    AccessibilityDataType init(const platform::AXElement& element) const;

    AccessibilityDataType menuBarItemData(const platform::AXElement& element) const;
    AccessibilityDataType menuItemData(const platform::AXElement& element) const;
    AccessibilityDataType dockItemData(const platform::AXElement& element) const;
    AccessibilityDataType attributeIdentifiedData(const platform::AXElement& element) const;

private:
    AccessibilityDataType fallBack() const;

    platform::AccessibilityTree& tree_;
    platform::Workspace& workspace_;
    const platform::WindowList& windowList_;
    const AccessibilityAppWorkspace& apps_;
};

} // namespace quillory
