#pragma once

// Windows in their two forms, Accessibility elements and the window server's on-screen entries, and the choice
// of the window a step acts on.

#include "core/Failure.h"
#include "elements/AccessibilityWindow.h"
#include "input/AXUIElement.h"
#include "platform/WindowList.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

namespace quillory::NSRunningApplication {
// The running application with that bundle identifier, only when exactly one instance runs.
std::optional<platform::RunningApp> runningApplication(platform::Workspace& workspace, std::string_view withBundleIdentifier);
} // namespace quillory::NSRunningApplication

namespace quillory::AXUIElement {

// The element itself when it is a window, else the window it lies in.
std::optional<AXElement> window(AccessibilityTree& tree, const AXElement& element);
// The on-screen windows of the window's process with exactly its size, nearest to its origin first; several
// when they are equally near.
std::vector<std::int64_t> matchingWindowNumbers(AccessibilityTree& tree, const platform::WindowList& windowList,
                                                const AXElement& window);
std::optional<AccessibilityWindow> accessibilityWindow(AccessibilityTree& tree, const platform::WindowList& windowList,
                                                       const AXElement& element);

} // namespace quillory::AXUIElement

namespace quillory {

// Drops the find-in-page bars a browser shows as windows of their own.
std::vector<platform::AXElement> windowsExcludingFindBars(platform::AccessibilityTree& tree,
                                                          const std::vector<platform::AXElement>& windows);

// The window of the running application that a step recorded in `window` acts on. Fails with an
// `UnresolvableError` when the application is not open or has no windows, and with the window-identification
// `UserResolvableError` when the user must choose.
std::expected<platform::AXElement, Failure> findTargetWindow(platform::AccessibilityTree& tree, platform::Workspace& workspace,
                                                             const AccessibilityWindow& window, std::string_view appName,
                                                             std::string_view bundleIdentifier);

} // namespace quillory
