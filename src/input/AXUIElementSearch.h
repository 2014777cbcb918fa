#pragma once

// Walks up and down other applications' element trees. Trees come from other processes, so every walk is
// bounded: upwards it stops after 256 steps or at an element already met (the chain ends there); downwards it
// keeps a visited set and goes no deeper than 256 levels.

#include "core/Queue.h"
#include "elements/AccessibilityRole.h"
#include "elements/ListAncestorRoleType.h"
#include "input/AXUIElement.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// One level of the path from a list down to an element.
struct AncestorPathElement {
    std::vector<std::string> elementRoles;  // every sibling's "AXRole", "unknown" where unreadable
    std::size_t selectedIndex = 0;          // the path's element among the siblings
    std::vector<std::optional<std::int64_t>> elementDisclosureLevels;
};

} // namespace quillory

namespace quillory::AXUIElement {

// The element itself when it has the role, else the nearest parent that has it.
std::optional<AXElement> ancestor(AccessibilityTree& tree, const AXElement& element, AccessibilityRole withRole);
// The role of the nearest outline, list or table, the element itself included.
std::optional<AccessibilityRole> listAncestor(AccessibilityTree& tree, const AXElement& element);
// Matching children first, then the matches inside each child's subtree in child order. With `none`, a list is
// not entered: a target that lay outside every list is never looked for inside one.
std::vector<AXElement> descendants(AccessibilityTree& tree, const AXElement& element, AccessibilityRole withRole,
                                   const ListAncestorRoleType& listAncestorRoleType);
// The elements under `root` (itself included) whose `attribute` text is one of `values` and whose role is `role`.
// A match is not searched further. Nodes with 16 or more children are searched on the dispatcher's workers;
// the call returns when every worker is done and no read of the tree happens after it returns.
std::vector<AXElement> findElements(AccessibilityTree& tree, Dispatcher& dispatcher, const std::vector<std::string>& values,
                                    const std::string& attribute, AccessibilityRole role,
                                    std::optional<AccessibilityRole> identifyingAncestorRole,
                                    const ListAncestorRoleType& listAncestorRoleType, const AXElement& root);
// The element that carries a list cell's content; the element itself for anything else.
AXElement listItemContent(AccessibilityTree& tree, const AXElement& element);
// A static text, else the first with a title, a description or a text value.
std::optional<AXElement> preferredContentChild(AccessibilityTree& tree, const std::vector<AXElement>& elements);
// Outermost first; empty for a list itself; absent when the element lies in no list.
std::optional<std::vector<AncestorPathElement>> ancestorPath(AccessibilityTree& tree, const AXElement& element);
// The element's counterpart in every row of its list, narrowed to its outline branch.
std::optional<std::vector<AXElement>> siblingListItems(AccessibilityTree& tree, const AXElement& element);

} // namespace quillory::AXUIElement
