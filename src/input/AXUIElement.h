#pragma once

// Typed readers over another application's UI elements. Every failure of the Accessibility layer becomes an
// absent result or an empty list; callers decide what that means. The readers keep no state, so the search
// workers may call the tree-only ones from any thread.

#include "elements/AccessibilityRole.h"
#include "model/AccessibilityApp.h"
#include "platform/AccessibilityTree.h"
#include "platform/Workspace.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory::AXUIElement {

using platform::AccessibilityTree;
using platform::AXElement;

// An empty text is a value, not absent.
std::optional<std::string> stringAttribute(AccessibilityTree& tree, const AXElement& element, std::string_view name);
std::optional<bool> boolAttribute(AccessibilityTree& tree, const AXElement& element, std::string_view name);
std::optional<std::int64_t> intAttribute(AccessibilityTree& tree, const AXElement& element, std::string_view name);
std::optional<AXElement> elementAttribute(AccessibilityTree& tree, const AXElement& element, std::string_view name);
// A read value of another kind gives the zero rectangle (point); only a failed read is absent.
std::optional<Rect> rectAttribute(AccessibilityTree& tree, const AXElement& element, std::string_view name);
// A frame that is there but covers nothing: toolkits give an element they do not show (a tool bar turned off)
// such a frame. An unreadable frame is not one: a row scrolled out of its list has none.
bool isEmptyFrame(const std::optional<Rect>& frame);
bool hasEmptyFrame(AccessibilityTree& tree, const AXElement& element);
std::optional<Point> pointAttribute(AccessibilityTree& tree, const AXElement& element, std::string_view name);

std::optional<AXElement> parent(AccessibilityTree& tree, const AXElement& element);
std::optional<AXElement> menuBar(AccessibilityTree& tree, const AXElement& application);
std::optional<AXElement> extrasMenuBar(AccessibilityTree& tree, const AXElement& application);
// "AXChildrenInNavigationOrder" when it reads as a list (even an empty one), else "AXChildren".
std::optional<std::vector<AXElement>> children(AccessibilityTree& tree, const AXElement& element);
// "AXRows", else "AXChildrenInNavigationOrder"; never "AXChildren".
std::optional<std::vector<AXElement>> rows(AccessibilityTree& tree, const AXElement& element);
// The application's windows, without those whose subrole is "AXUnknown".
std::vector<AXElement> windows(AccessibilityTree& tree, const AXElement& application);
// Only an application element has one.
std::optional<AXElement> focusedWindow(AccessibilityTree& tree, const AXElement& application);
std::vector<std::string> actionNames(AccessibilityTree& tree, const AXElement& element);
// Size, position, then size again, because some applications clamp the size to the screen the window is on.
void setFrame(AccessibilityTree& tree, const AXElement& element, const Rect& frame);
// The running application of the element's process; preference panes count as System Preferences.
std::optional<AccessibilityApp> app(AccessibilityTree& tree, platform::Workspace& workspace, const AXElement& element);
// The first of "AXTitle", "AXHelp", "AXDescription", "AXValue", "AXRoleDescription" that is a non-empty text.
std::optional<std::pair<std::string, std::string>> identifyingAttribute(AccessibilityTree& tree, const AXElement& element);
// "unknown" when "AXRole" cannot be read, `generic` for a role we do not list.
AccessibilityRole role(AccessibilityTree& tree, const AXElement& element);

bool isListRole(AccessibilityRole role);
bool isListCellRole(AccessibilityRole role);

} // namespace quillory::AXUIElement

namespace quillory::NSWorkspace {
// The first running application with that process identifier, in the workspace's order.
std::optional<platform::RunningApp> runningApplication(platform::Workspace& workspace, platform::Pid processIdentifier);
} // namespace quillory::NSWorkspace
