#include "platform/Menus.h"

#include "platform/ViewTree.h"

namespace quillory::platform {

bool isItemEnabled(const MenuItem& item, bool autoenables) {
    if (item.separator) return false;
    if (autoenables) return static_cast<bool>(item.onSelect) || !item.submenu.empty();
    return item.enabled;
}

namespace {

const ViewNode* firstText(const ViewNode& node) {
    if (node.kind == ViewKind::text) return &node;
    for (const auto& child : node.children)
        if (const auto* text = firstText(child)) return text;
    return nullptr;
}

bool drawsCheckmark(const ViewNode& node) {
    if (node.kind == ViewKind::image && node.attrs.image == "Checkmark") return true;
    for (const auto& child : node.children)
        if (drawsCheckmark(child)) return true;
    return false;
}

} // namespace

MenuItem withRowShown(MenuItem item) {
    if (!item.row) return item;
    const ViewNode shown = item.row();
    if (const auto* text = firstText(shown)) item.title = text->attrs.text;
    item.state = drawsCheckmark(shown) ? CheckState::on : CheckState::off;
    return item;
}

MenuItem* findItem(std::vector<MenuItem>& items, std::string_view id) {
    if (id.empty()) return nullptr;
    for (auto& item : items) {
        if (item.id == id) return &item;
        if (auto* inner = findItem(item.submenu, id)) return inner;
    }
    return nullptr;
}

const MenuItem* findItem(const std::vector<MenuItem>& items, std::string_view id) {
    return findItem(const_cast<std::vector<MenuItem>&>(items), id);
}

} // namespace quillory::platform
