#include "input/AXUIElement.h"

#include <array>

namespace quillory::AXUIElement {

namespace {
template <class T>
std::optional<T> typed(AccessibilityTree& tree, const AXElement& element, std::string_view name) {
    auto value = tree.attribute(element, name);
    if (!value) return std::nullopt;
    if (auto* v = std::get_if<T>(&*value)) return std::move(*v);
    return std::nullopt;
}

// Stands for the platform's value wrapper: a read that gives something else leaves the zero value.
template <class T>
std::optional<T> wrapped(AccessibilityTree& tree, const AXElement& element, std::string_view name) {
    auto value = tree.attribute(element, name);
    if (!value) return std::nullopt;
    if (auto* v = std::get_if<T>(&*value)) return *v;
    return T{};
}
} // namespace

std::optional<std::string> stringAttribute(AccessibilityTree& tree, const AXElement& element, std::string_view name) {
    return typed<std::string>(tree, element, name);
}

std::optional<bool> boolAttribute(AccessibilityTree& tree, const AXElement& element, std::string_view name) {
    return typed<bool>(tree, element, name);
}

std::optional<std::int64_t> intAttribute(AccessibilityTree& tree, const AXElement& element, std::string_view name) {
    return typed<std::int64_t>(tree, element, name);
}

std::optional<AXElement> elementAttribute(AccessibilityTree& tree, const AXElement& element, std::string_view name) {
    auto found = typed<AXElement>(tree, element, name);
    if (found && !*found) return std::nullopt;
    return found;
}

std::optional<Rect> rectAttribute(AccessibilityTree& tree, const AXElement& element, std::string_view name) {
    return wrapped<Rect>(tree, element, name);
}

bool isEmptyFrame(const std::optional<Rect>& frame) {
    return frame && !(frame->size.width > 0 && frame->size.height > 0);
}

bool hasEmptyFrame(AccessibilityTree& tree, const AXElement& element) {
    return isEmptyFrame(rectAttribute(tree, element, "AXFrame"));
}

std::optional<Point> pointAttribute(AccessibilityTree& tree, const AXElement& element, std::string_view name) {
    return wrapped<Point>(tree, element, name);
}

std::optional<AXElement> parent(AccessibilityTree& tree, const AXElement& element) {
    return elementAttribute(tree, element, "AXParent");
}

std::optional<AXElement> menuBar(AccessibilityTree& tree, const AXElement& application) {
    return elementAttribute(tree, application, "AXMenuBar");
}

std::optional<AXElement> extrasMenuBar(AccessibilityTree& tree, const AXElement& application) {
    return elementAttribute(tree, application, "AXExtrasMenuBar");
}

std::optional<std::vector<AXElement>> children(AccessibilityTree& tree, const AXElement& element) {
    if (auto ordered = typed<std::vector<AXElement>>(tree, element, "AXChildrenInNavigationOrder")) return ordered;
    return typed<std::vector<AXElement>>(tree, element, "AXChildren");
}

std::optional<std::vector<AXElement>> rows(AccessibilityTree& tree, const AXElement& element) {
    if (auto list = typed<std::vector<AXElement>>(tree, element, "AXRows")) return list;
    return typed<std::vector<AXElement>>(tree, element, "AXChildrenInNavigationOrder");
}

std::vector<AXElement> windows(AccessibilityTree& tree, const AXElement& application) {
    auto all = typed<std::vector<AXElement>>(tree, application, "AXWindows");
    if (!all) return {};
    std::erase_if(*all, [&](const AXElement& window) { return stringAttribute(tree, window, "AXSubrole") == "AXUnknown"; });
    return std::move(*all);
}

std::optional<AXElement> focusedWindow(AccessibilityTree& tree, const AXElement& application) {
    if (role(tree, application) != AccessibilityRole::application) return std::nullopt;
    return elementAttribute(tree, application, "AXFocusedWindow");
}

std::vector<std::string> actionNames(AccessibilityTree& tree, const AXElement& element) {
    auto names = tree.actionNames(element);
    if (!names) return {};
    return std::move(*names);
}

void setFrame(AccessibilityTree& tree, const AXElement& element, const Rect& frame) {
    (void)tree.setAttribute(element, "AXSize", frame.size);
    (void)tree.setAttribute(element, "AXPosition", frame.origin);
    (void)tree.setAttribute(element, "AXSize", frame.size);
}

std::optional<AccessibilityApp> app(AccessibilityTree& tree, platform::Workspace& workspace, const AXElement& element) {
    const platform::Pid pid = tree.pid(element).value_or(0);
    auto running = NSWorkspace::runningApplication(workspace, pid);
    if (!running || !running->localizedName || !running->bundleId) return std::nullopt;
    const std::string& bundleId = *running->bundleId;
    if (bundleId.starts_with("com.apple.preference.") && bundleId.ends_with(".remoteservice"))
        return AccessibilityApp::systemPreferences();
    return AccessibilityApp{*running->localizedName, bundleId};
}

std::optional<std::pair<std::string, std::string>> identifyingAttribute(AccessibilityTree& tree, const AXElement& element) {
    static constexpr std::array<std::string_view, 5> names{"AXTitle", "AXHelp", "AXDescription", "AXValue", "AXRoleDescription"};
    for (auto name : names)
        if (auto text = stringAttribute(tree, element, name); text && !text->empty())
            return std::pair{std::string(name), std::move(*text)};
    return std::nullopt;
}

AccessibilityRole role(AccessibilityTree& tree, const AXElement& element) {
    return accessibilityRoleOfAXRole(stringAttribute(tree, element, "AXRole"));
}

bool isListRole(AccessibilityRole r) {
    return r == AccessibilityRole::outline || r == AccessibilityRole::list || r == AccessibilityRole::table;
}

bool isListCellRole(AccessibilityRole r) {
    return r == AccessibilityRole::cell || r == AccessibilityRole::row || r == AccessibilityRole::group;
}

} // namespace quillory::AXUIElement

namespace quillory::NSWorkspace {

std::optional<platform::RunningApp> runningApplication(platform::Workspace& workspace, platform::Pid processIdentifier) {
    for (auto& running : workspace.runningApplications())
        if (running.pid == processIdentifier) return running;
    return std::nullopt;
}

} // namespace quillory::NSWorkspace
