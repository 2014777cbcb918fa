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

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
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
// A client sends its request as soon as it has connected; one silent for this long may make room for others.
constexpr auto firstRequestGrace = std::chrono::milliseconds(250);
// A failed accept that no closing can mend is retried after this pause, or as soon as a connection ends or falls
// idle, rather than at once, which would spin.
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
    tcp protocol = tcp::v4();
    platform::HttpHandlers handlers;

    // The open connections, on the I/O thread only. Those waiting for a request know since when, and whether one
    // was answered on them before.
    struct Connection {
        beast::tcp_stream* stream;
        std::optional<std::chrono::steady_clock::time_point> idleSince;
        bool answered = false;
        bool closed = false;
    };
    std::list<Connection> connections;
    std::size_t openConnections = 0;
    // Set while the accept loop waits for room; a connection that ends or falls idle wakes it.
    asio::steady_timer* acceptWait = nullptr;
    // A turn-end task is queued on the I/O thread.
    bool turnEndPending = false;

    // Closes a connection that waits for a request with nothing of it arrived: first the one idle longest since a
    // reply, else one that has sent nothing for a while since it was accepted (a crowd of those would shut real
    // posts out). A connection whose request has arrived unread, or that was accepted only now, is never taken: it
    // may be the post that matters, waiting for its turn. False when none may be closed.
    bool closeLongestIdle() {
        const auto now = std::chrono::steady_clock::now();
        auto chosen = connections.end();
        for (auto it = connections.begin(); it != connections.end(); ++it) {
            if (it->closed || !it->idleSince) continue;
            if (!it->answered && now - *it->idleSince < firstRequestGrace) continue;
            if (chosen != connections.end() &&
                (chosen->answered > it->answered ||
                 (chosen->answered == it->answered && *chosen->idleSince <= *it->idleSince)))
                continue;
            if (hasUnreadBytes(*it)) continue;
            chosen = it;
        }
        if (chosen == connections.end()) return false;
        close(*chosen);
        return true;
    }
    static bool hasUnreadBytes(Connection& connection) {
        int unread = 0;
        return ::ioctl(connection.stream->socket().native_handle(), FIONREAD, &unread) == 0 && unread > 0;
    }
    void close(Connection& connection) {
        beast::error_code ignored;
        connection.stream->socket().close(ignored);
        connection.closed = true;
        --openConnections;
    }
    void wakeAcceptLoop() {
        if (acceptWait) acceptWait->cancel();
    }
    asio::awaitable<void> waitForRoom(asio::steady_timer& timer, std::chrono::steady_clock::duration limit) {
        timer.expires_after(limit);
        acceptWait = &timer;
        co_await timer.async_wait(tupled);
        acceptWait = nullptr;
    }

    // The listening socket is edge-triggered: every wake-up takes what waits until none is left, and a loop that
    // stopped at the limit takes the rest before it waits again.
    asio::awaitable<void> acceptLoop(tcp::acceptor& listening) {
        asio::steady_timer room(listening.get_executor());
        for (;;) {
            if (!co_await acceptWaiting(listening, room)) {
                // Full of connections that are all busy: the next ones wait in the backlog, unanswered but not
                // refused, until one ends or falls idle, or one accepted silent has been so too long.
                co_await waitForRoom(room, firstRequestGrace);
                continue;
            }
            auto [error] = co_await listening.async_wait(tcp::acceptor::wait_read, tupled);
            if (error == asio::error::operation_aborted) co_return;
            if (error) co_await waitForRoom(room, acceptRetryDelay);
        }
    }

    // Takes the connections waiting, each on a descriptor that the program's child processes do not inherit; false
    // when it stopped at the limit with more perhaps waiting.
    asio::awaitable<bool> acceptWaiting(tcp::acceptor& listening, asio::steady_timer& room) {
        for (;;) {
            if (openConnections >= maximumConnections && !closeLongestIdle()) co_return false;
            const int fd = ::accept4(listening.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                const int cause = errno;
                if (cause == EINTR || cause == ECONNABORTED || cause == EPROTO) continue;
                if (cause == EAGAIN || cause == EWOULDBLOCK) co_return true;
                // Out of descriptors: an idle connection gives its own back at once, and the accept is tried
                // again; with none idle, the next connection to end or fall idle does.
                if ((cause == EMFILE || cause == ENFILE) && closeLongestIdle()) continue;
                co_await waitForRoom(room, acceptRetryDelay);
                continue;
            }
            tcp::socket socket(listening.get_executor());
            beast::error_code ec;
            socket.assign(protocol, fd, ec);
            if (ec) {
                ::close(fd);
                continue;
            }
            // Counted from here, so one wake-up cannot take more than the limit before they start.
            ++openConnections;
            asio::co_spawn(listening.get_executor(), serve(beast::tcp_stream(std::move(socket))), asio::detached);
        }
    }

    // Runs the turn-end handler once the replies that were ready together have gone out.
    void afterReplied() {
        if (!handlers.afterTurn || turnEndPending) return;
        turnEndPending = true;
        asio::post(io->get_executor(), [this] {
            turnEndPending = false;
            handlers.afterTurn();
        });
    }

    asio::awaitable<void> serve(beast::tcp_stream stream) {
        const auto self = connections.insert(connections.end(), Connection{&stream, std::nullopt});
        co_await exchange(stream, *self);
        if (!self->closed) close(*self);
        connections.erase(self);
        wakeAcceptLoop();
    }

    asio::awaitable<void> exchange(beast::tcp_stream& stream, Connection& self) {
        beast::flat_buffer buffer;
        for (;;) {
            http::request_parser<http::string_body> parser;
            // The declared length is judged below, with every header known; the limit applies to what is read.
            parser.body_limit(boost::none);
            stream.expires_after(idleLimit);
            self.idleSince = std::chrono::steady_clock::now();
            if (self.answered) wakeAcceptLoop();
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
            self.answered = true;
            if (response.afterReply) response.afterReply();
            afterReplied();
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
    // Close-on-exec from the start, so that no program started meanwhile, on any thread, holds the port.
    const int listening = ::socket(endpoint.protocol().family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (listening < 0) return std::unexpected(errno == EACCES ? NetError::accessDenied : NetError::failed);
    if (acceptor->assign(endpoint.protocol(), listening, ec); ec) {
        ::close(listening);
        return std::unexpected(netErrorOf(ec));
    }
    if (acceptor->set_option(tcp::acceptor::reuse_address(true), ec); ec) return std::unexpected(netErrorOf(ec));
    if (acceptor->bind(endpoint, ec); ec) return std::unexpected(netErrorOf(ec));
    if (acceptor->listen(asio::socket_base::max_listen_connections, ec); ec) return std::unexpected(netErrorOf(ec));
    impl_->boundPort = acceptor->local_endpoint(ec).port();
    impl_->protocol = endpoint.protocol();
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
    // Work handed on at the end of the last turn is not lost with the loop.
    if (std::exchange(impl_->turnEndPending, false) && impl_->handlers.afterTurn) impl_->handlers.afterTurn();
    impl_->acceptWait = nullptr;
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
