#pragma once

#include "platform/sim/DesktopModel.h"
#include "platform/sim/SimAccessibilityTree.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::sim {

// Builds and scripts one element: `app.addWindow("Doc", frame).button("OK", frame)`.
class SimElement {
public:
    SimElement(SimAccessibilityTree& tree, std::size_t app, platform::AXElement element) : tree_(&tree), app_(app), element_(element) {}

    platform::AXElement element() const { return element_; }
    operator platform::AXElement() const { return element_; }

    SimElement child(std::string role);
    SimElement child(std::string role, Rect frame);
    SimElement button(std::string title, Rect frame);
    SimElement textField(std::string value, Rect frame);
    SimElement staticText(std::string value, Rect frame);
    SimElement group(Rect frame);

    SimElement& set(std::string_view name, platform::AXValue value);
    SimElement& actions(std::vector<std::string> names);
    SimElement& fail(std::string_view name, platform::AXError error);
    SimElement& on(std::string_view action, std::function<void()> reaction, Duration delay = {});

private:
    SimAccessibilityTree* tree_;
    std::size_t app_;
    platform::AXElement element_;
};

} // namespace quillory::sim
