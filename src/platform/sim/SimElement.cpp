#include "platform/sim/SimElement.h"

namespace quillory::sim {

SimElement SimElement::child(std::string role) { return {*tree_, app_, tree_->createElement(app_, element_, std::move(role))}; }

SimElement SimElement::child(std::string role, Rect frame) {
    auto made = child(std::move(role));
    made.set("AXFrame", frame);
    return made;
}

SimElement SimElement::button(std::string title, Rect frame) {
    auto made = child("AXButton", frame);
    made.set("AXTitle", std::move(title)).actions({"AXPress"});
    return made;
}

SimElement SimElement::textField(std::string value, Rect frame) {
    auto made = child("AXTextField", frame);
    made.set("AXValue", std::move(value));
    return made;
}

SimElement SimElement::staticText(std::string value, Rect frame) {
    auto made = child("AXStaticText", frame);
    made.set("AXValue", std::move(value));
    return made;
}

SimElement SimElement::group(Rect frame) { return child("AXGroup", frame); }

SimElement& SimElement::set(std::string_view name, platform::AXValue value) {
    tree_->setValue(element_, name, std::move(value));
    return *this;
}

SimElement& SimElement::actions(std::vector<std::string> names) {
    tree_->setActions(element_, std::move(names));
    return *this;
}

SimElement& SimElement::fail(std::string_view name, platform::AXError error) {
    tree_->failAttribute(element_, name, error);
    return *this;
}

SimElement& SimElement::on(std::string_view action, std::function<void()> reaction, Duration delay) {
    tree_->on(element_, action, std::move(reaction), delay);
    return *this;
}

} // namespace quillory::sim
