#include "platform/Menus.h"

namespace quillory::platform {

bool isItemEnabled(const MenuItem& item, bool autoenables) {
    if (item.separator) return false;
    if (autoenables) return static_cast<bool>(item.onSelect) || !item.submenu.empty();
    return item.enabled;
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
