#pragma once

// Test support: an HTTP/1.1 server on 127.0.0.1, at a port the system picks, answering from a table; and a main
// queue that lets a test wait, with a bound, for what another thread posts to it.

#include "core/Queue.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quillory::posix {

class LoopbackTestServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        // Sends only this many bytes of the body, with the whole length declared, then hangs up.
        std::optional<std::size_t> cutAfter;
        // Reads the request and never answers.
        bool silent = false;
        std::optional<std::string> contentType;
    };

    LoopbackTestServer() {
        namespace asio = boost::asio;
        acceptor_.open(asio::ip::tcp::v4());
        acceptor_.bind({asio::ip::make_address("127.0.0.1"), 0});
        acceptor_.listen();
        port_ = acceptor_.local_endpoint().port();
        asio::co_spawn(io_, acceptLoop(), ignoreOutcome);
        thread_ = std::thread([this] { io_.run(); });
    }
    ~LoopbackTestServer() {
        io_.stop();
        thread_.join();
    }
    LoopbackTestServer(const LoopbackTestServer&) = delete;
    LoopbackTestServer& operator=(const LoopbackTestServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string url(std::string_view target = "") const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(target);
    }
    // Targets without an answer get 404.
    void answer(std::string target, Reply reply) {
        std::lock_guard lock(mutex_);
        replies_[std::move(target)] = std::move(reply);
    }
    // "GET /path" for each request, in order of arrival.
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // The bodies of the requests, in order of arrival.
    std::vector<std::string> bodies() const {
        std::lock_guard lock(mutex_);
        return bodies_;
    }
    // True once `count` requests in all have arrived; false when the bound passes first.
    bool waitForRequests(std::size_t count, std::chrono::seconds bound = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, bound, [&] { return requests_.size() >= count; });
    }

private:
    // A client that hangs up early ends its connection's coroutine with an exception; that is expected.
    static void ignoreOutcome(std::exception_ptr) {}

    boost::asio::awaitable<void> acceptLoop() {
        for (;;) {
            auto socket = co_await acceptor_.async_accept(boost::asio::use_awaitable);
            boost::asio::co_spawn(io_, serve(std::move(socket)), ignoreOutcome);
        }
    }

    boost::asio::awaitable<void> serve(boost::asio::ip::tcp::socket socket) {
        namespace http = boost::beast::http;
        boost::beast::flat_buffer buffer;
        http::request<http::string_body> request;
        co_await http::async_read(socket, buffer, request, boost::asio::use_awaitable);
        Reply reply{404, "not found", std::nullopt, false, std::nullopt};
        {
            std::lock_guard lock(mutex_);
            const std::string target(request.target());
            requests_.push_back(std::string(request.method_string()) + " " + target);
            bodies_.push_back(request.body());
            arrived_.notify_all();
            if (auto it = replies_.find(target); it != replies_.end()) reply = it->second;
        }
        if (reply.silent) {
            boost::asio::steady_timer never(io_, std::chrono::hours(24));
            co_await never.async_wait(boost::asio::use_awaitable);
        }
        std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " Reply\r\nContent-Length: " +
                           std::to_string(reply.body.size()) + "\r\nConnection: close\r\n";
        if (reply.contentType) text += "Content-Type: " + *reply.contentType + "\r\n";
        text += "\r\n";
        text += reply.cutAfter ? reply.body.substr(0, *reply.cutAfter) : reply.body;
        co_await boost::asio::async_write(socket, boost::asio::buffer(text), boost::asio::use_awaitable);
        boost::system::error_code ignored;
        socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    }

    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_{io_};
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, Reply> replies_;
    std::vector<std::string> requests_;
    std::vector<std::string> bodies_;
    std::condition_variable arrived_;
    std::thread thread_;
};

// Forwards to the test's loop and counts the posts, so a test can wait for a completion from another thread.
class SignallingQueue final : public Queue {
public:
    explicit SignallingQueue(Queue& inner) : inner_(inner) {}

    void post(Task task) override {
        inner_.post(std::move(task));
        std::lock_guard lock(mutex_);
        ++posts_;
        posted_.notify_all();
    }
    TimerId postAfter(Duration delay, Task task, TimerMode mode = TimerMode::common) override {
        return inner_.postAfter(delay, std::move(task), mode);
    }
    void cancel(TimerId id) override { inner_.cancel(id); }
    bool isCurrent() const override { return inner_.isCurrent(); }

    // True once `count` posts in all have arrived; false when the bound passes first.
    bool waitForPosts(std::size_t count, std::chrono::seconds bound = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return posted_.wait_for(lock, bound, [&] { return posts_ >= count; });
    }

private:
    Queue& inner_;
    std::mutex mutex_;
    std::condition_variable posted_;
    std::size_t posts_ = 0;
};

} // namespace quillory::posix
