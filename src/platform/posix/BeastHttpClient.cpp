#include "platform/posix/BeastHttpClient.h"

#include "core/Uuid.h"

#include <optional>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <openssl/ssl.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <thread>
#include <variant>
#include <vector>

namespace quillory::posix {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using platform::HttpError;
using platform::HttpLimits;
using SteadyTime = std::chrono::steady_clock::time_point;

namespace {

constexpr auto tupled = asio::as_tuple(asio::use_awaitable);

struct Endpoint {
    std::string host; // as the resolver, SNI and the certificate check want it: no brackets
    std::string port;
    std::string hostHeader;
    std::string target;
    bool tls = false;
    bool isName = false;
};

Endpoint endpointOf(const platform::Url& url) {
    Endpoint e;
    e.tls = url.scheme_id() == boost::urls::scheme::https;
    switch (url.host_type()) {
    case boost::urls::host_type::ipv4: e.host = url.host_ipv4_address().to_string(); break;
    case boost::urls::host_type::ipv6: e.host = url.host_ipv6_address().to_string(); break;
    default:
        e.host = url.host_name();
        e.isName = true;
        break;
    }
    e.port = url.has_port() ? std::string(url.port()) : (e.tls ? "443" : "80");
    e.hostHeader = std::string(url.encoded_host_and_port());
    e.target = std::string(url.encoded_target());
    if (e.target.empty() || e.target.front() != '/') e.target.insert(0, "/");
    return e;
}

HttpError timeoutOr(const beast::error_code& ec, HttpError otherwise) {
    return ec == beast::error::timeout ? HttpError::timedOut : otherwise;
}

template <class Stream, class Request, class Parser>
asio::awaitable<std::optional<HttpError>> exchange(Stream& stream, Request& request, Parser& parser) {
    auto [writeError, written] = co_await http::async_write(stream, request, tupled);
    if (writeError) co_return timeoutOr(writeError, HttpError::connectFailed);
    beast::flat_buffer buffer;
    auto [readError, read] = co_await http::async_read(stream, buffer, parser, tupled);
    if (readError == http::error::body_limit) co_return HttpError::bodyTooLarge;
    if (readError) co_return timeoutOr(readError, HttpError::badResponse);
    co_return std::nullopt;
}

} // namespace

struct BeastHttpClient::Impl {
    Impl(Queue& queue, HttpLimits limits) : main(queue), defaults(limits) {
        thread = std::thread([this] { io.run(); });
    }

    // Made on the first https request, on the I/O thread: the system's trusted certificates are read in whole,
    // which a run that never leaves loopback should not pay for at start-up.
    ssl::context& tlsContext() {
        if (!tls) {
            tls.emplace(ssl::context::tls_client);
            beast::error_code ignored;
            tls->set_default_verify_paths(ignored);
            tls->set_verify_mode(ssl::verify_peer, ignored);
            SSL_CTX_set_min_proto_version(tls->native_handle(), TLS1_2_VERSION);
        }
        return *tls;
    }
    ~Impl() {
        work.reset();
        io.stop();
        if (thread.joinable()) thread.join();
    }

    // Resolves, connects (to loopback addresses only for plain http), shakes hands for https, sends and reads.
    template <class Request, class Parser>
    asio::awaitable<std::optional<HttpError>> perform(const platform::Url& url, Request& request, Parser& parser,
                                                      HttpLimits limits) {
        using namespace asio::experimental::awaitable_operators;
        const Endpoint endpoint = endpointOf(url);
        request.set(http::field::host, endpoint.hostHeader);
        request.set(http::field::user_agent, "Quillory");
        request.set(http::field::connection, "close");
        request.target(endpoint.target);
        request.prepare_payload();

        const SteadyTime start = std::chrono::steady_clock::now();
        const SteadyTime deadline = start + limits.totalTimeout;
        const SteadyTime connectDeadline = std::min(deadline, start + limits.connectTimeout);

        auto executor = co_await asio::this_coro::executor;
        tcp::resolver resolver(executor);
        asio::steady_timer timer(executor, connectDeadline);
        auto resolved = co_await (resolver.async_resolve(endpoint.host, endpoint.port, tupled) || timer.async_wait(tupled));
        if (resolved.index() == 1) co_return HttpError::timedOut;
        auto& [resolveError, results] = std::get<0>(resolved);
        if (resolveError) co_return HttpError::resolveFailed;
        std::vector<tcp::endpoint> candidates;
        for (const auto& entry : results)
            if (endpoint.tls || entry.endpoint().address().is_loopback()) candidates.push_back(entry.endpoint());
        // A name such as "localhost" is trusted for plain http only if it really leads to this machine.
        if (candidates.empty()) co_return endpoint.tls ? HttpError::resolveFailed : HttpError::insecureScheme;

        beast::tcp_stream stream(executor);
        stream.expires_at(connectDeadline);
        auto [connectError, connected] = co_await stream.async_connect(candidates, tupled);
        if (connectError) co_return timeoutOr(connectError, HttpError::connectFailed);
        stream.expires_at(deadline);
        if (!endpoint.tls) co_return co_await exchange(stream, request, parser);

        beast::ssl_stream<beast::tcp_stream> secure(std::move(stream), tlsContext());
        if (endpoint.isName && SSL_set_tlsext_host_name(secure.native_handle(), endpoint.host.c_str()) != 1)
            co_return HttpError::tlsFailed;
        beast::error_code ignored;
        secure.set_verify_mode(ssl::verify_peer, ignored);
        secure.set_verify_callback(ssl::host_name_verification(endpoint.host), ignored);
        auto [handshakeError] = co_await secure.async_handshake(ssl::stream_base::client, tupled);
        if (handshakeError) co_return timeoutOr(handshakeError, HttpError::tlsFailed);
        co_return co_await exchange(secure, request, parser);
    }

    asio::awaitable<void> runPost(platform::Url url, std::string contentType, std::string body,
                                  std::function<void(platform::HttpResult)> done, HttpLimits limits) {
        platform::HttpResult result;
        try {
            http::request<http::string_body> request{http::verb::post, "/", 11};
            request.set(http::field::content_type, contentType);
            request.body() = std::move(body);
            http::response_parser<http::string_body> parser;
            parser.body_limit(limits.maxBodyBytes);
            result.error = co_await perform(url, request, parser, limits);
            if (!result.error) {
                result.status = parser.get().result_int();
                result.body = std::move(parser.get().body());
            }
        } catch (const std::exception&) {
            result = {};
            result.error = HttpError::badResponse;
        }
        finish(std::move(done), std::move(result));
    }

    asio::awaitable<void> runDownload(platform::Url url, platform::Path destination,
                                      std::function<void(platform::DownloadResult)> done, HttpLimits limits) {
        platform::DownloadResult result;
        const platform::Path temporary =
            destination.parent_path() / ("." + destination.filename().string() + ".download-" + Uuid::random().string());
        try {
            http::response_parser<http::file_body> parser;
            parser.body_limit(limits.maxBodyBytes);
            beast::error_code ec;
            parser.get().body().open(temporary.c_str(), beast::file_mode::write_new, ec);
            if (ec) {
                result.error = HttpError::fileFailed;
            } else {
                http::request<http::empty_body> request{http::verb::get, "/", 11};
                result.error = co_await perform(url, request, parser, limits);
                parser.get().body().close();
                if (!result.error) {
                    std::error_code fsError;
                    result.bodyBytes = std::filesystem::file_size(temporary, fsError);
                    if (!fsError) std::filesystem::rename(temporary, destination, fsError);
                    if (fsError) result.error = HttpError::fileFailed;
                    else result.status = parser.get().result_int();
                }
            }
        } catch (const std::exception&) {
            result.error = HttpError::badResponse;
        }
        if (result.error) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            result.status = 0;
            result.bodyBytes = 0;
        }
        finish(std::move(done), std::move(result));
    }

    template <class Result>
    void finish(std::function<void(Result)> done, Result result) {
        if (!done) return;
        main.post([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
    }

    template <class Task>
    void spawn(Task task) {
        asio::co_spawn(io, std::move(task), [](std::exception_ptr) {});
    }

    Queue& main;
    HttpLimits defaults;
    // Declared before the I/O context so that requests still suspended in it are torn down first.
    std::optional<ssl::context> tls; // I/O thread only
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    std::thread thread;
};

BeastHttpClient::BeastHttpClient(Queue& mainQueue, HttpLimits defaults)
    : impl_(std::make_unique<Impl>(mainQueue, defaults)) {}

BeastHttpClient::~BeastHttpClient() = default;

void BeastHttpClient::post(const platform::Url& url, std::string contentType, std::string body,
                           std::function<void(platform::HttpResult)> done, std::optional<HttpLimits> limits) {
    if (auto refused = platform::checkRequestUrl(url)) {
        impl_->finish(std::move(done), platform::HttpResult{.error = refused});
        return;
    }
    impl_->spawn(impl_->runPost(url, std::move(contentType), std::move(body), std::move(done),
                                limits.value_or(impl_->defaults)));
}

void BeastHttpClient::download(const platform::Url& url, const platform::Path& destination,
                               std::function<void(platform::DownloadResult)> done, std::optional<HttpLimits> limits) {
    if (auto refused = platform::checkRequestUrl(url)) {
        impl_->finish(std::move(done), platform::DownloadResult{.error = refused});
        return;
    }
    impl_->spawn(impl_->runDownload(url, destination, std::move(done), limits.value_or(impl_->defaults)));
}

} // namespace quillory::posix
