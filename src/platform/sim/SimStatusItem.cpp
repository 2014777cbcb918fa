#include "platform/sim/SimStatusItem.h"

#include <cstdio>

namespace quillory::sim {

bool SimStatusItem::updateItem(std::string_view id, const std::function<void(platform::MenuItem&)>& change) {
    auto* item = platform::findItem(menu_.items, id);
    if (!item) return false;
    change(*item);
    return true;
}

Subscription SimStatusItem::onMenuWillOpen(std::function<void()> fn) {
    const auto key = nextObserver_++;
    willOpen_.emplace(key, std::move(fn));
    return Subscription([self = weak_from_this(), key] {
        if (auto item = self.lock()) item->willOpen_.erase(key);
    });
}

void SimStatusItem::willOpen() {
    // An observer may unsubscribe itself or another.
    auto observers = willOpen_;
    for (auto& [key, fn] : observers)
        if (willOpen_.contains(key)) fn();
}

} // namespace quillory::sim
