#pragma once

#include "platform/Menus.h"

#include <any>
#include <functional>
#include <string>

namespace quillory {

// An item that carries its choice as its payload and hands itself to `onSelect` when chosen.
inline platform::MenuItem choiceItem(std::string title, bool ticked, std::any payload,
                                     std::function<void(const platform::MenuItem&)> onSelect) {
    platform::MenuItem item;
    item.title = std::move(title);
    item.state = ticked ? platform::CheckState::on : platform::CheckState::off;
    item.representedObject = std::move(payload);
    item.onSelect = std::move(onSelect);
    return item;
}

inline platform::MenuItem separatorItem() {
    platform::MenuItem item;
    item.separator = true;
    return item;
}

} // namespace quillory
