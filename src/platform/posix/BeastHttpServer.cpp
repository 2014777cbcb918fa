#include "platform/posix/BeastHttpServer.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <list>
#include <mutex>
#include <thread>

namespace quillory::posix {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::NetError;

namespace {

constexpr auto tupled = asio::as_tuple(asio::use_awaitable);
// How long a connection may wait for its next request. The extensions post now and then, so a short wait costs
// them a reconnect at most, while idle connections cannot pile up.
constexpr auto idleLimit = std::chrono::seconds(10);
// The extensions need a handful of connections; beyond this many, the one idle longest makes room.
constexpr std::size_t maximumConnections = 128;
// A failed accept (descriptors run out, say) is retried after this pause rather than at once, which would spin.
constexpr auto acceptRetryDelay = std::chrono::milliseconds(100);
// After refusing a body, what the client still sends is thrown away for a moment, so that closing does not reset
// the connection before the client has read the refusal.
constexpr auto lingerLimit = std::chrono::seconds(2);
constexpr std::size_t lingerBytes = 16 * 1024 * 1024;

asio::awaitable<void> discardRest(beast::tcp_stream& stream) {
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream.expires_after(lingerLimit);
    std::array<char, 64 * 1024> sink;
    for (std::size_t discarded = 0; discarded < lingerBytes;) {
        auto [error, read] = co_await stream.async_read_some(asio::buffer(sink), tupled);
        if (error) break;
        discarded += read;
    }
    stream.socket().close(ignored);
}

NetError netErrorOf(const boost::system::error_code& ec) {
    if (ec == asio::error::address_in_use) return NetError::addressInUse;
    if (ec == asio::error::access_denied) return NetError::accessDenied;
    if (ec == boost::system::errc::address_not_available) return NetError::invalidAddress;
    return NetError::failed;
}

HttpRequest requestOf(const http::request_parser<http::string_body>& parser, bool withBody) {
    const auto& message = parser.get();
    HttpRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    for (const auto& field : message)
        request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    if (withBody) request.body = message.body();
    return request;
}

http::response<http::string_body> replyOf(const HttpResponse& response, unsigned version, bool keepAlive) {
    http::response<http::string_body> reply{static_cast<http::status>(response.status), version};
    reply.set(http::field::content_type, response.contentType);
    reply.body() = response.body;
    reply.keep_alive(keepAlive);
    reply.prepare_payload();
    return reply;
}

HttpResponse safely(const std::function<HttpResponse(const HttpRequest&)>& handler, const HttpRequest& request) {
    try {
        return handler(request);
    } catch (...) {
        return HttpResponse{500, "text/plain", "Internal Server Error"};
    }
}

} // namespace

struct BeastHttpServer::Impl {
    mutable std::mutex mutex;
    std::unique_ptr<asio::io_context> io;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::thread thread;
    std::optional<std::uint16_t> boundPort;
    platform::HttpHandlers handlers;

    // The open connections, on the I/O thread only. Those waiting for a request know since when.
    struct Connection {
        beast::tcp_stream* stream;
        std::optional<std::chrono::steady_clock::time_point> idleSince;
        bool closed = false;
    };
    std::list<Connection> connections;
    std::size_t openConnections = 0;

    // Closes the connection that has waited longest for a request; false when none waits.
    bool closeLongestIdle() {
        auto idlest = connections.end();
        for (auto it = connections.begin(); it != connections.end(); ++it)
            if (!it->closed && it->idleSince && (idlest == connections.end() || *it->idleSince < *idlest->idleSince))
                idlest = it;
        if (idlest == connections.end()) return false;
        close(*idlest);
        return true;
    }
    void close(Connection& connection) {
        beast::error_code ignored;
        connection.stream->socket().close(ignored);
        connection.closed = true;
        --openConnections;
    }

    asio::awaitable<void> acceptLoop(tcp::acceptor& listening) {
        asio::steady_timer retry(listening.get_executor());
        for (;;) {
            auto [error, socket] = co_await listening.async_accept(tupled);
            if (error == asio::error::operation_aborted) co_return;
            if (error) {
                // Most often the process is out of descriptors: an idle connection gives one back.
                closeLongestIdle();
                retry.expires_after(acceptRetryDelay);
                co_await retry.async_wait(tupled);
                continue;
            }
            if (openConnections >= maximumConnections && !closeLongestIdle()) continue;
            asio::co_spawn(listening.get_executor(), serve(beast::tcp_stream(std::move(socket))), asio::detached);
        }
    }

    asio::awaitable<void> serve(beast::tcp_stream stream) {
        ++openConnections;
        const auto self = connections.insert(connections.end(), Connection{&stream, std::nullopt});
        co_await exchange(stream, *self);
        if (!self->closed) close(*self);
        connections.erase(self);
    }

    asio::awaitable<void> exchange(beast::tcp_stream& stream, Connection& self) {
        beast::flat_buffer buffer;
        for (;;) {
            http::request_parser<http::string_body> parser;
            // The declared length is judged below, with every header known; the limit applies to what is read.
            parser.body_limit(boost::none);
            stream.expires_after(idleLimit);
            self.idleSince = std::chrono::steady_clock::now();
            auto [headerError, headerBytes] = co_await http::async_read_header(stream, buffer, parser, tupled);
            self.idleSince.reset();
            if (headerError) break;
            parser.body_limit(platform::maxHttpRequestBodyBytes);
            const auto& message = parser.get();
            const unsigned version = message.version();
            if (message.method() != http::verb::post) {
                auto reply = replyOf({405, "text/plain", "Method Not Allowed"}, version, false);
                reply.set(http::field::allow, "POST");
                co_await http::async_write(stream, reply, tupled);
                break;
            }
            const auto declared = parser.content_length();
            bool tooLarge = declared && *declared > platform::maxHttpRequestBodyBytes;
            if (!tooLarge) {
                auto [bodyError, bodyBytes] = co_await http::async_read(stream, buffer, parser, tupled);
                if (bodyError == http::error::body_limit)
                    tooLarge = true;
                else if (bodyError)
                    break;
            }
            if (tooLarge) {
                HttpResponse response{413, "application/json", ""};
                if (handlers.onBodyTooLarge) response = safely(handlers.onBodyTooLarge, requestOf(parser, false));
                auto reply = replyOf(response, version, false);
                co_await http::async_write(stream, reply, tupled);
                co_await discardRest(stream);
                co_return;
            }
            const bool keepAlive = parser.get().keep_alive();
            auto response = safely(handlers.onPost, requestOf(parser, true));
            auto reply = replyOf(response, version, keepAlive);
            auto [writeError, written] = co_await http::async_write(stream, reply, tupled);
            if (response.afterReply) response.afterReply();
            if (writeError || !keepAlive) break;
        }
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    }
};

BeastHttpServer::BeastHttpServer() : impl_(std::make_unique<Impl>()) {}

BeastHttpServer::~BeastHttpServer() { stop(); }

std::expected<void, NetError> BeastHttpServer::start(std::string host, std::uint16_t port,
                                                     platform::HttpHandlers handlers) {
    std::lock_guard lock(impl_->mutex);
    if (impl_->io) return std::unexpected(NetError::failed);
    boost::system::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (ec) return std::unexpected(NetError::invalidAddress);
    auto io = std::make_unique<asio::io_context>(1);
    auto acceptor = std::make_unique<tcp::acceptor>(*io);
    const tcp::endpoint endpoint(address, port);
    if (acceptor->open(endpoint.protocol(), ec); ec) return std::unexpected(netErrorOf(ec));
    if (acceptor->set_option(tcp::acceptor::reuse_address(true), ec); ec) return std::unexpected(netErrorOf(ec));
    if (acceptor->bind(endpoint, ec); ec) return std::unexpected(netErrorOf(ec));
    if (acceptor->listen(asio::socket_base::max_listen_connections, ec); ec) return std::unexpected(netErrorOf(ec));
    impl_->boundPort = acceptor->local_endpoint(ec).port();
    impl_->handlers = std::move(handlers);
    asio::co_spawn(*io, impl_->acceptLoop(*acceptor), asio::detached);
    impl_->acceptor = std::move(acceptor);
    impl_->io = std::move(io);
    impl_->thread = std::thread([io = impl_->io.get()] { io->run(); });
    return {};
}

void BeastHttpServer::stop() {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->io) return;
    impl_->io->stop();
    impl_->thread.join();
    impl_->acceptor.reset();
    // Destroying the context destroys the suspended connections, and with them their sockets.
    impl_->io.reset();
    impl_->connections.clear();
    impl_->openConnections = 0;
    impl_->boundPort.reset();
}

bool BeastHttpServer::isRunning() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->io != nullptr;
}

std::optional<std::uint16_t> BeastHttpServer::port() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->boundPort;
}

} // namespace quillory::posix
