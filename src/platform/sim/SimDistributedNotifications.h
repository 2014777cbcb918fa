#pragma once

#include "core/Queue.h"
#include "platform/DistributedNotifications.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quillory::sim {

struct PostedNotification {
    std::string name, object;
    friend bool operator==(const PostedNotification&, const PostedNotification&) = default;
};

// One bus for every program on the simulated desktop. Posts reach the observers as tasks on the loop.
class SimDistributedNotifications final : public platform::DistributedNotifications {
public:
    explicit SimDistributedNotifications(Queue& loop) : loop_(loop) {}

    void post(std::string_view name, std::string_view object) override;
    Subscription observe(std::string name, std::optional<std::string> object,
                         std::function<void(std::string_view)> fn) override;

    // The user switches the appearance: the system posts the theme notification.
    void setAppearance(bool dark);
    bool isDark() const { return dark_; }

    std::vector<PostedNotification> posted() const { return posted_; }

private:
    struct Observer {
        std::string name;
        std::optional<std::string> object;
        std::function<void(std::string_view)> fn;
    };
    using Observers = std::map<std::uint64_t, Observer>;

    Queue& loop_;
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
    std::uint64_t next_ = 1;
    std::vector<PostedNotification> posted_;
    bool dark_ = false;
};

} // namespace quillory::sim
