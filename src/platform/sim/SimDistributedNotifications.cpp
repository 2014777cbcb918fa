#include "platform/sim/SimDistributedNotifications.h"

namespace quillory::sim {

void SimDistributedNotifications::post(std::string_view name, std::string_view object) {
    posted_.push_back({std::string(name), std::string(object)});
    for (const auto& [id, observer] : *observers_) {
        if (observer.name != name || (observer.object && *observer.object != object)) continue;
        // Looked up again when the task runs, so an observer that went away in between is not called.
        loop_.post([weak = std::weak_ptr(observers_), id = id, text = std::string(object)] {
            auto observers = weak.lock();
            if (!observers) return;
            if (auto it = observers->find(id); it != observers->end()) {
                auto fn = it->second.fn;
                fn(text);
            }
        });
    }
}

Subscription SimDistributedNotifications::observe(std::string name, std::optional<std::string> object,
                                                  std::function<void(std::string_view)> fn) {
    const auto id = next_++;
    observers_->emplace(id, Observer{std::move(name), std::move(object), std::move(fn)});
    return Subscription([weak = std::weak_ptr(observers_), id] {
        if (auto observers = weak.lock()) observers->erase(id);
    });
}

void SimDistributedNotifications::setAppearance(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    post(platform::themeChangedNotification, "");
}

} // namespace quillory::sim
