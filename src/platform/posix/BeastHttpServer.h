#pragma once

#include "platform/HttpServer.h"

#include <memory>

namespace quillory::posix {

// HTTP/1.1 with keep-alive over Asio, on one I/O thread of its own that runs while the server is started; the
// handlers run on that thread. A connection that waits 10 s for a request is closed, and past 128 connections the
// one idle longest is closed to make room, so that a crowd of idle ones cannot shut out a real post.
class BeastHttpServer final : public platform::HttpServer {
public:
    BeastHttpServer();
    ~BeastHttpServer() override;
    BeastHttpServer(const BeastHttpServer&) = delete;
    BeastHttpServer& operator=(const BeastHttpServer&) = delete;

    std::expected<void, platform::NetError> start(std::string host, std::uint16_t port,
                                                  platform::HttpHandlers handlers) override;
    void stop() override;
    bool isRunning() const override;
    std::optional<std::uint16_t> port() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace quillory::posix
