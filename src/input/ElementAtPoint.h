#pragma once

#include "input/AXUIElement.h"
#include "model/LogSink.h"
#include "platform/Screens.h"
#include "platform/WindowList.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillory::AXUIElement {
// Enters, level after level, the smallest child (by area, the first of equal ones) whose frame holds the
// top-left point, at most `depth` levels down. Children without a readable frame are never entered.
AXElement deepestElement(AccessibilityTree& tree, const AXElement& element, int depth, Point point);
// What a toolkit's hit test at a point means: an answer whose frame does not hold the point is its nearest
// ancestor that does; a tab group's answer is the control of the page shown under the point, a list's the
// column header there.
AXElement settledHit(AccessibilityTree& tree, const AXElement& hit, Point point);
} // namespace quillory::AXUIElement

namespace quillory {

// What the element-at-a-point question reads.
struct ElementAtPointServices {
    platform::AccessibilityTree& tree;
    platform::Workspace& workspace;
    const platform::WindowList& windowList;
    const platform::Screens& screens;
    LogSink& log;
    // The program's main window (the recording bar while recording), bottom-left; none when it has none.
    std::function<std::optional<Rect>()> mainWindowFrame;
    // The enhanced-Accessibility targets, read afresh on every question.
    std::function<std::vector<std::string>()> enhancedAXTargetBundleIdentifiers;
};

// Which Accessibility element lies under a point, for the click capture and the runner.
class ElementAtPoint {
public:
    // Enhanced-Accessibility targets report a coarse element at a point; the descent goes this deep below it.
    static constexpr int enhancedTargetSearchDepth = 30;

    explicit ElementAtPoint(ElementAtPointServices services);

    // With no application the whole screen is searched. With `skipOwnWindow`, points over the program's own
    // main window give none.
    std::optional<platform::AXElement> elementAtPoint(std::optional<platform::AXElement> application, bool skipOwnWindow,
                                                      Point point);
    // Made on first use, once even when several threads ask first.
    platform::AXElement systemWideElement();

private:
    std::optional<platform::AXElement> windowAtPoint(Point point, platform::AXError queryError);

    ElementAtPointServices services_;
    std::once_flag systemWideOnce_;
    platform::AXElement systemWide_;
};

} // namespace quillory
