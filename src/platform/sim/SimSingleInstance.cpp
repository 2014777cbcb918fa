#include "platform/sim/SimSingleInstance.h"

namespace quillory::sim {

platform::SingleInstance::Role SimSingleInstance::claim(std::span<const std::string> arguments) {
    if (anotherRuns_) {
        handedOver_.emplace_back(arguments.begin(), arguments.end());
        return Role::handedOver;
    }
    primary_ = true;
    return Role::primary;
}

Subscription SimSingleInstance::onReopen(std::function<void()> fn) {
    const auto id = next_++;
    observers_->reopen.emplace(id, std::move(fn));
    return Subscription([weak = std::weak_ptr(observers_), id] {
        if (auto observers = weak.lock()) observers->reopen.erase(id);
    });
}

Subscription SimSingleInstance::onOpen(std::function<void(std::vector<std::string>)> fn) {
    const auto id = next_++;
    observers_->open.emplace(id, std::move(fn));
    return Subscription([weak = std::weak_ptr(observers_), id] {
        if (auto observers = weak.lock()) observers->open.erase(id);
    });
}

bool SimSingleInstance::startAgain(std::vector<std::string> arguments) {
    if (!primary_) return false;
    queue_.post([weak = std::weak_ptr(observers_), arguments = std::move(arguments)] {
        auto observers = weak.lock();
        if (!observers) return;
        if (arguments.empty()) {
            for (auto [id, fn] : observers->reopen) fn();
        } else {
            for (auto [id, fn] : observers->open) fn(arguments);
        }
    });
    return true;
}

} // namespace quillory::sim
