#include "input/AXUIElementSearch.h"

#include "core/ConcurrentSet.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

namespace quillory::AXUIElement {

namespace {

using platform::maximumTreeWalkSteps;

// The element and then its parents, until one matches; none when the chain ends, loops or runs too long first.
template <class Matches>
std::optional<AXElement> firstInParentChain(AccessibilityTree& tree, const AXElement& element, Matches matches) {
    std::unordered_set<AXElement> seen;
    AXElement current = element;
    for (std::size_t step = 0; step < maximumTreeWalkSteps; ++step) {
        if (!seen.insert(current).second) return std::nullopt;
        if (matches(current)) return current;
        auto next = parent(tree, current);
        if (!next) return std::nullopt;
        current = *next;
    }
    return std::nullopt;
}

std::string roleText(AccessibilityTree& tree, const AXElement& element) {
    return stringAttribute(tree, element, "AXRole").value_or("unknown");
}

bool isNone(const ListAncestorRoleType& type) { return std::holds_alternative<ListAncestorRoleType::None>(type.kind); }

void collectDescendants(AccessibilityTree& tree, const AXElement& element, AccessibilityRole withRole,
                        const ListAncestorRoleType& type, std::unordered_set<AXElement>& visited, std::size_t depth,
                        std::vector<AXElement>& out) {
    if (depth >= maximumTreeWalkSteps) return;
    if (isNone(type) && isListRole(role(tree, element))) return;
    auto kids = children(tree, element);
    if (!kids) return;
    std::vector<AXElement> fresh;
    for (auto& child : *kids)
        if (visited.insert(child).second) fresh.push_back(child);
    for (auto& child : fresh)
        if (role(tree, child) == withRole) out.push_back(child);
    for (auto& child : fresh) collectDescendants(tree, child, withRole, type, visited, depth + 1, out);
}

// The window's toolbar, breadth first: toolkits nest it in panels and fillers. Not into lists or menus, and
// bounded, as a toolbar sits near the top of its window.
constexpr std::size_t toolbarSearchLimit = 200;
std::optional<AXElement> toolbarIn(AccessibilityTree& tree, const AXElement& window, const std::vector<AXElement>& windowChildren) {
    std::deque<AXElement> queue(windowChildren.begin(), windowChildren.end());
    std::unordered_set<AXElement> seen{window};
    while (!queue.empty() && seen.size() < toolbarSearchLimit) {
        const AXElement next = queue.front();
        queue.pop_front();
        if (!seen.insert(next).second) continue;
        const AccessibilityRole r = role(tree, next);
        // A tool bar the application hides stays in the tree with an empty frame; the shown one is the toolbar.
        if (r == AccessibilityRole::toolbar) {
            if (hasEmptyFrame(tree, next)) continue;
            return next;
        }
        if (isListRole(r) || r == AccessibilityRole::menu || r == AccessibilityRole::menuBar) continue;
        if (auto kids = children(tree, next)) queue.insert(queue.end(), kids->begin(), kids->end());
    }
    return std::nullopt;
}

// Children at or above this count are searched on the dispatcher's workers.
constexpr std::size_t concurrentSearchWidth = 16;

struct ElementSearch {
    AccessibilityTree& tree;
    Dispatcher& dispatcher;
    const std::vector<std::string>& values;
    const std::string& attribute;
    AccessibilityRole wanted;
    const ListAncestorRoleType& listAncestorRoleType;
    ConcurrentSet<AXElement> visited;

    bool isValue(const std::optional<std::string>& text) const {
        return text && std::find(values.begin(), values.end(), *text) != values.end();
    }

    std::vector<AXElement> textAreas(const AXElement& root) {
        auto window = ancestor(tree, root, AccessibilityRole::window);
        if (!window) return {};
        auto areas = descendants(tree, *window, AccessibilityRole::textArea, listAncestorRoleType);
        if (areas.size() == 1) return areas;
        std::erase_if(areas, [&](const AXElement& area) { return !isValue(stringAttribute(tree, area, "AXValue")); });
        return areas;
    }

    std::vector<AXElement> search(const AXElement& element, std::optional<AccessibilityRole> ancestorRole, std::size_t depth) {
        if (wanted == AccessibilityRole::textArea && attribute == "AXValue") return textAreas(element);
        if (depth >= maximumTreeWalkSteps || !visited.insert(element)) return {};
        std::optional<AccessibilityRole> ownRole;
        auto roleOf = [&] {
            if (!ownRole) ownRole = role(tree, element);
            return *ownRole;
        };
        // A hidden element is no match: clicking it would click nothing, or the screen's corner.
        if (boolAttribute(tree, element, "AXEnabled") != false && isValue(stringAttribute(tree, element, attribute)) &&
            roleOf() == wanted && !hasEmptyFrame(tree, element))
            return {element};
        auto kids = children(tree, element);
        if (!kids) return {};
        if (ancestorRole == AccessibilityRole::toolbar) {
            if (roleOf() != AccessibilityRole::window) return {};
            if (auto toolbar = toolbarIn(tree, element, *kids)) return search(*toolbar, std::nullopt, depth + 1);
            return {};
        }
        if (isNone(listAncestorRoleType) && isListRole(roleOf())) return {};
        std::erase(*kids, element);
        if (kids->size() < concurrentSearchWidth) {
            std::vector<AXElement> found;
            for (auto& child : *kids) {
                auto inChild = search(child, ancestorRole, depth + 1);
                found.insert(found.end(), inChild.begin(), inChild.end());
            }
            return found;
        }
        // Each worker fills only its own slot, and the slots are joined after every worker has returned, so
        // the results need no lock and keep child order.
        std::vector<std::vector<AXElement>> perChild(kids->size());
        dispatcher.concurrentPerform(kids->size(),
                                     [&](std::size_t k) { perChild[k] = search((*kids)[k], ancestorRole, depth + 1); });
        std::vector<AXElement> found;
        for (auto& slot : perChild) found.insert(found.end(), slot.begin(), slot.end());
        return found;
    }
};

} // namespace

std::optional<AXElement> ancestor(AccessibilityTree& tree, const AXElement& element, AccessibilityRole withRole) {
    return firstInParentChain(tree, element, [&](const AXElement& e) { return role(tree, e) == withRole; });
}

std::optional<AccessibilityRole> listAncestor(AccessibilityTree& tree, const AXElement& element) {
    std::optional<AccessibilityRole> found;
    firstInParentChain(tree, element, [&](const AXElement& e) {
        auto r = role(tree, e);
        if (isListRole(r)) found = r;
        return found.has_value();
    });
    return found;
}

std::vector<AXElement> descendants(AccessibilityTree& tree, const AXElement& element, AccessibilityRole withRole,
                                   const ListAncestorRoleType& listAncestorRoleType) {
    std::unordered_set<AXElement> visited{element};
    std::vector<AXElement> out;
    collectDescendants(tree, element, withRole, listAncestorRoleType, visited, 0, out);
    return out;
}

std::vector<AXElement> findElements(AccessibilityTree& tree, Dispatcher& dispatcher, const std::vector<std::string>& values,
                                    const std::string& attribute, AccessibilityRole role,
                                    std::optional<AccessibilityRole> identifyingAncestorRole,
                                    const ListAncestorRoleType& listAncestorRoleType, const AXElement& root) {
    ElementSearch search{tree, dispatcher, values, attribute, role, listAncestorRoleType, {}};
    return search.search(root, identifyingAncestorRole, 0);
}

AXElement listItemContent(AccessibilityTree& tree, const AXElement& element) {
    std::unordered_set<AXElement> seen;
    AXElement current = element;
    while (seen.size() < maximumTreeWalkSteps && seen.insert(current).second) {
        if (!isListCellRole(role(tree, current))) return current;
        auto kids = children(tree, current);
        if (!kids || kids->empty()) return current;
        if (kids->size() > 1) return preferredContentChild(tree, *kids).value_or(current);
        current = kids->front();
    }
    return current;
}

std::optional<AXElement> preferredContentChild(AccessibilityTree& tree, const std::vector<AXElement>& elements) {
    for (auto& e : elements)
        if (role(tree, e) == AccessibilityRole::staticText) return e;
    for (std::string_view name : {"AXTitle", "AXDescription", "AXValue"})
        for (auto& e : elements)
            if (stringAttribute(tree, e, name)) return e;
    return std::nullopt;
}

std::optional<std::vector<AncestorPathElement>> ancestorPath(AccessibilityTree& tree, const AXElement& element) {
    // The element and its parents below the list, innermost first.
    std::vector<AXElement> chain;
    std::optional<AXElement> list;
    std::unordered_set<AXElement> seen;
    AXElement current = element;
    while (chain.size() < maximumTreeWalkSteps && seen.insert(current).second) {
        if (isListRole(role(tree, current))) {
            list = current;
            break;
        }
        chain.push_back(current);
        auto next = parent(tree, current);
        if (!next) return std::nullopt;
        current = *next;
    }
    if (!list) return std::nullopt;
    std::vector<AncestorPathElement> path;
    for (std::size_t i = chain.size(); i-- > 0;) {
        const AXElement& holder = i + 1 < chain.size() ? chain[i + 1] : *list;
        auto siblings = rows(tree, holder);
        if (!siblings) siblings = children(tree, holder);
        if (!siblings) return std::nullopt;
        auto at = std::find(siblings->begin(), siblings->end(), chain[i]);
        if (at == siblings->end()) return std::nullopt;
        AncestorPathElement entry;
        entry.selectedIndex = static_cast<std::size_t>(at - siblings->begin());
        for (auto& sibling : *siblings) {
            entry.elementRoles.push_back(roleText(tree, sibling));
            entry.elementDisclosureLevels.push_back(intAttribute(tree, sibling, "AXDisclosureLevel"));
        }
        path.push_back(std::move(entry));
    }
    return path;
}

namespace {

struct RowItem {
    AXElement element;
    std::size_t row = 0;
};

// Keeps the items of the element's own outline branch: the rows around its row at its level, up to the first row
// above or below that is less deep. Items carry their row, because rows that yielded nothing are already gone.
std::vector<AXElement> outlineBranch(const std::vector<RowItem>& items, const AncestorPathElement& rowsEntry) {
    auto all = [&] {
        std::vector<AXElement> out;
        for (auto& item : items) out.push_back(item.element);
        return out;
    };
    const auto& levels = rowsEntry.elementDisclosureLevels;
    const std::size_t i0 = rowsEntry.selectedIndex;
    if (i0 >= levels.size() || !levels[i0]) return all();
    const std::int64_t level = *levels[i0];
    std::size_t start = 0;
    for (std::size_t r = i0 + 1; r-- > 0;) {
        if (!levels[r]) return all();
        if (*levels[r] < level) {
            start = r + 1;
            break;
        }
    }
    if (items.empty() || items.back().row < i0 || items.back().row >= levels.size()) return all();
    const std::size_t lastRow = items.back().row;
    std::size_t end = lastRow;
    for (std::size_t r = i0; r <= lastRow; ++r)
        if (!levels[r]) return all();
    for (std::size_t r = i0; r <= lastRow; ++r)
        if (*levels[r] < level) {
            end = r - 1;
            break;
        }
    if (end < start) return all();
    std::vector<AXElement> out;
    for (auto& item : items)
        if (item.row >= start && item.row <= end && levels[item.row] == level) out.push_back(item.element);
    return out;
}

} // namespace

std::optional<std::vector<AXElement>> siblingListItems(AccessibilityTree& tree, const AXElement& element) {
    auto path = ancestorPath(tree, element);
    if (!path || path->empty()) return std::nullopt;
    AXElement list = element;
    for (std::size_t step = 0; step < path->size(); ++step) {
        auto next = parent(tree, list);
        if (!next) return std::nullopt;
        list = *next;
    }
    auto listRows = rows(tree, list);
    if (!listRows) return std::nullopt;
    std::vector<RowItem> items;
    for (std::size_t r = 0; r < listRows->size(); ++r) {
        std::optional<AXElement> current = (*listRows)[r];
        for (std::size_t level = 1; level < path->size() && current; ++level) {
            const auto& entry = (*path)[level];
            auto kids = children(tree, *current);
            if (!kids) {
                current.reset();
                break;
            }
            const std::size_t i = entry.selectedIndex;
            if (i < kids->size() && i < entry.elementRoles.size() && roleText(tree, (*kids)[i]) == entry.elementRoles[i])
                current = (*kids)[i];
            else
                current = preferredContentChild(tree, *kids);
        }
        if (current) items.push_back({*current, r});
    }
    return outlineBranch(items, path->front());
}

} // namespace quillory::AXUIElement
