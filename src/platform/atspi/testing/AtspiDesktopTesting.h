#pragma once

// Before the X headers, as in the X11 desktop tests.
#include "platform/x11/testing/DesktopTesting.h"
#include "platform/atspi/AtspiTree.h"

#include <deque>

namespace quillory::atspi::testing {

using platform::AXElement;
using platform::AXError;
using platform::AXValue;

// The application under test on the accessibility bus, and readers for its tree.
class AtspiDesktopTest : public x11::testing::DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        tree = AtspiTree::open(*connection, dispatcher.mainQueue());
        ASSERT_TRUE(tree) << "no accessibility bus";
        startApp();
        ASSERT_TRUE(x11::testing::pumpUntil([&] { return bool(appElement()); })) << "the application never joined the bus";
    }
    void TearDown() override {
        DesktopTest::TearDown();
        tree.reset();
    }
    AXElement appElement() {
        AXElement element = tree->application(app->pid());
        return tree->attribute(element, "AXRole") ? element : AXElement{};
    }
    std::string text(const AXElement& e, std::string_view name) {
        auto v = tree->attribute(e, name);
        auto* s = v ? std::get_if<std::string>(&*v) : nullptr;
        return s ? *s : "<" + (v ? std::string("non-text") : std::string(platform::name(v.error()))) + ">";
    }
    std::vector<AXElement> children(const AXElement& e) {
        auto v = tree->attribute(e, "AXChildren");
        return v ? std::get<std::vector<AXElement>>(*v) : std::vector<AXElement>{};
    }
    // Breadth first from the application (or `root`): the first element with the role whose attribute has the text.
    AXElement find(std::string_view role, std::string_view attribute = {}, std::string_view value = {}, AXElement root = {}) {
        std::deque<AXElement> queue{root ? root : appElement()};
        while (!queue.empty()) {
            AXElement e = queue.front();
            queue.pop_front();
            if (text(e, "AXRole") == role && (attribute.empty() || text(e, attribute) == value)) return e;
            for (auto& c : children(e)) queue.push_back(c);
        }
        return {};
    }
    std::optional<Rect> frame(const AXElement& e) {
        auto v = tree->attribute(e, "AXFrame");
        return v ? std::optional<Rect>(std::get<Rect>(*v)) : std::nullopt;
    }
    std::unique_ptr<AtspiTree> tree;
};

} // namespace quillory::atspi::testing
