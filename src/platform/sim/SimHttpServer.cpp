#include "platform/sim/SimHttpServer.h"

#include <utility>

namespace quillory::sim {

using platform::HttpResponse;

std::expected<void, platform::NetError> SimHttpServer::start(std::string host, std::uint16_t port,
                                                             platform::HttpHandlers handlers) {
    std::lock_guard lock(mutex_);
    ++starts_;
    if (running_) return std::unexpected(platform::NetError::failed);
    if (failure_) return std::unexpected(*failure_);
    running_ = true;
    host_ = std::move(host);
    port_ = port;
    handlers_ = std::move(handlers);
    return {};
}

void SimHttpServer::stop() {
    std::lock_guard lock(mutex_);
    running_ = false;
    port_.reset();
}

bool SimHttpServer::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

std::optional<std::uint16_t> SimHttpServer::port() const {
    std::lock_guard lock(mutex_);
    return port_;
}

void SimHttpServer::failStarts(std::optional<platform::NetError> error) {
    std::lock_guard lock(mutex_);
    failure_ = error;
}

int SimHttpServer::startCount() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

std::optional<std::string> SimHttpServer::host() const {
    std::lock_guard lock(mutex_);
    return host_;
}

HttpResponse SimHttpServer::deliver(const platform::HttpRequest& request) {
    platform::HttpHandlers handlers;
    {
        std::lock_guard lock(mutex_);
        if (!running_) return HttpResponse{0, "", ""};
        handlers = handlers_;
    }
    if (request.method != "POST") return HttpResponse{405, "text/plain", "Method Not Allowed"};
    if (request.body.size() > platform::maxHttpRequestBodyBytes) {
        if (!handlers.onBodyTooLarge) return HttpResponse{413, "application/json", ""};
        platform::HttpRequest headersOnly = request;
        headersOnly.body.clear();
        return handlers.onBodyTooLarge(headersOnly);
    }
    auto response = handlers.onPost(request);
    if (response.afterReply) std::exchange(response.afterReply, nullptr)();
    // Each delivery is a turn of its own.
    if (handlers.afterTurn) handlers.afterTurn();
    return response;
}

} // namespace quillory::sim
