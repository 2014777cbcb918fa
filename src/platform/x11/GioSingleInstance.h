#pragma once

#include "platform/SingleInstance.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _GApplication GApplication;

namespace quillory::x11 {

// The one instance as a GApplication whose id is the program's identity, owning that name on the session bus.
// A later start activates the running instance (a reopen) or asks it to open its arguments, each as a URI (a
// file's path becomes its file:// URI), then ends. Without a session bus every start is the instance. The
// observers run on the default main context, which the GLib dispatcher's main queue turns.
class GioSingleInstance final : public platform::SingleInstance {
public:
    explicit GioSingleInstance(std::string applicationId);
    ~GioSingleInstance() override;
    GioSingleInstance(const GioSingleInstance&) = delete;
    GioSingleInstance& operator=(const GioSingleInstance&) = delete;

    Role claim(std::span<const std::string> arguments) override;
    Subscription onReopen(std::function<void()> fn) override;
    Subscription onOpen(std::function<void(std::vector<std::string>)> fn) override;

    // Why the name could not be claimed on the session bus; none when it was, or before `claim`.
    const std::optional<std::string>& failure() const { return failure_; }

private:
    struct Observers {
        std::map<std::uint64_t, std::function<void()>> reopen;
        std::map<std::uint64_t, std::function<void(std::vector<std::string>)>> open;
    };
    static void activated(GApplication* application, void* self);
    static void opened(GApplication* application, void* files, int count, const char* hint, void* self);

    std::string applicationId_;
    GApplication* application_ = nullptr;
    std::optional<std::string> failure_;
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
    std::uint64_t next_ = 1;
};

} // namespace quillory::x11
