#pragma once

#include "core/Subscription.h"

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace quillory {

// Holds the subscriptions of one owner; destroying or clearing the set cancels them all.
class SubscriptionSet {
public:
    SubscriptionSet() = default;
    SubscriptionSet(const SubscriptionSet&) = delete;
    SubscriptionSet& operator=(const SubscriptionSet&) = delete;
    SubscriptionSet(SubscriptionSet&&) noexcept = default;
    SubscriptionSet& operator=(SubscriptionSet&& other) noexcept {
        if (this != &other) {
            clear();
            subscriptions_ = std::move(other.subscriptions_);
        }
        return *this;
    }
    ~SubscriptionSet() { clear(); }

    void insert(Subscription subscription) { subscriptions_.push_back(std::move(subscription)); }
    SubscriptionSet& operator+=(Subscription subscription) {
        insert(std::move(subscription));
        return *this;
    }
    void clear() {
        // Moved out first: a cancellation may reach back into this set.
        auto taken = std::move(subscriptions_);
        subscriptions_.clear();
        taken.clear();
    }
    std::size_t size() const { return subscriptions_.size(); }
    bool empty() const { return subscriptions_.empty(); }

private:
    std::vector<Subscription> subscriptions_;
};

inline void Subscription::storeIn(SubscriptionSet& set) && { set.insert(std::move(*this)); }

} // namespace quillory
