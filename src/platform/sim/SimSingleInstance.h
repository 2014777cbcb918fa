#pragma once

#include "core/Queue.h"
#include "platform/SingleInstance.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quillory::sim {

// The program's one instance on the simulated desktop. A test says whether another instance already runs, and
// starts the program again while this one runs; each later start reaches the observers in a main-queue task.
class SimSingleInstance final : public platform::SingleInstance {
public:
    explicit SimSingleInstance(Queue& mainQueue) : queue_(mainQueue) {}

    Role claim(std::span<const std::string> arguments) override;
    Subscription onReopen(std::function<void()> fn) override;
    Subscription onOpen(std::function<void(std::vector<std::string>)> fn) override;

    void setAnotherInstanceRuns(bool runs) { anotherRuns_ = runs; }
    // What this process handed to the running instance, one entry per claim that found one.
    const std::vector<std::vector<std::string>>& handedOver() const { return handedOver_; }
    // The user starts the program again; false when this process does not own the instance.
    bool startAgain(std::vector<std::string> arguments);

private:
    struct Observers {
        std::map<std::uint64_t, std::function<void()>> reopen;
        std::map<std::uint64_t, std::function<void(std::vector<std::string>)>> open;
    };
    Queue& queue_;
    bool anotherRuns_ = false;
    bool primary_ = false;
    std::vector<std::vector<std::string>> handedOver_;
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
    std::uint64_t next_ = 1;
};

} // namespace quillory::sim
