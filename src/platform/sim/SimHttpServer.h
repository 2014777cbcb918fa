#pragma once

#include "platform/HttpServer.h"

#include <mutex>
#include <optional>

namespace quillory::sim {

// A server without sockets: `deliver` hands a request to the handlers synchronously, the calling thread standing
// in for a server thread, and gives back the reply a client would get.
class SimHttpServer final : public platform::HttpServer {
public:
    std::expected<void, platform::NetError> start(std::string host, std::uint16_t port,
                                                  platform::HttpHandlers handlers) override;
    void stop() override;
    bool isRunning() const override;
    std::optional<std::uint16_t> port() const override;

    // Starts fail with this error until it is cleared, as when another program holds the port.
    void failStarts(std::optional<platform::NetError> error);
    // Starts tried so far, failed ones included.
    int startCount() const;
    std::optional<std::string> host() const;

    // As the real server treats it: not running gives status 0, another method than POST 405, a body above the
    // limit the too-large handler's reply. The reply's after-reply work has run when this returns.
    platform::HttpResponse deliver(const platform::HttpRequest& request);

private:
    mutable std::mutex mutex_;
    bool running_ = false;
    std::optional<std::uint16_t> port_;
    std::optional<std::string> host_;
    std::optional<platform::NetError> failure_;
    int starts_ = 0;
    platform::HttpHandlers handlers_;
};

} // namespace quillory::sim
