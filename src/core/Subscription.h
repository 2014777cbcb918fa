#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace quillory {

class SubscriptionSet;

// An RAII registration: destroying it, or calling cancel(), ends the registration. Cancelling twice does nothing.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> canceller) : canceller_(std::move(canceller)) {}
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& other) noexcept : canceller_(std::exchange(other.canceller_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            canceller_ = std::exchange(other.canceller_, nullptr);
        }
        return *this;
    }
    ~Subscription() { cancel(); }

    void cancel() {
        if (canceller_) {
            // Cleared before the call so that a canceller that destroys this handle does not run twice.
            auto fn = std::exchange(canceller_, nullptr);
            fn();
        }
    }
    bool isActive() const { return static_cast<bool>(canceller_); }

    // Moves the registration into the set, which then owns it.
    void storeIn(SubscriptionSet& set) &&;

private:
    std::function<void()> canceller_;
};

} // namespace quillory
