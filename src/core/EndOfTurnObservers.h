#pragma once

#include "core/Queue.h"

#include <memory>
#include <mutex>
#include <vector>

namespace quillory {

// The end-of-turn observers of a threaded main loop. Copy on write, so that an observer may add another while
// they run, and a thread may add one while the loop notifies.
class EndOfTurnObservers {
public:
    void add(Task observer) {
        std::lock_guard lock(mutex_);
        auto next = std::make_shared<std::vector<Task>>(*observers_);
        next->push_back(std::move(observer));
        observers_ = std::move(next);
    }

    void notify() const {
        std::shared_ptr<const std::vector<Task>> observers;
        {
            std::lock_guard lock(mutex_);
            observers = observers_;
        }
        for (const auto& observer : *observers) observer();
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const std::vector<Task>> observers_ = std::make_shared<const std::vector<Task>>();
};

} // namespace quillory
