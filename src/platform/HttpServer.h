#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory::platform {

enum class NetError {
    addressInUse,
    accessDenied,
    invalidAddress, // the host is not an address this machine listens on
    failed,         // any other failure to open, bind or listen
};

std::string_view name(NetError error);

// Header names are ASCII tokens and compare without regard to their case. No locale is consulted: this runs for
// every header of every request.
bool isSameHeaderName(std::string_view a, std::string_view b);

struct HttpRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name, compared without regard to case.
    std::optional<std::string_view> header(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    // Runs on the server thread once the reply has been sent (or could not be), so that work the handler starts
    // does not delay the reply.
    std::function<void()> afterReply = {};
};

// Bodies above this size never reach the POST handler.
inline constexpr std::size_t maxHttpRequestBodyBytes = 4 * 1024 * 1024;

struct HttpHandlers {
    // Every POST on any path whose body is within the limit, on a server thread.
    std::function<HttpResponse(const HttpRequest&)> onPost;
    // A POST whose body goes past the limit, by its Content-Length or while it is read: the request holds the
    // headers and no body. The reply is sent as given and the connection closes without reading further. Without
    // it the reply is 413 with an empty body.
    std::function<HttpResponse(const HttpRequest&)> onBodyTooLarge = {};
    // Once the replies that were ready together have gone out and their after-reply work has run, on the server
    // thread: work handed on from here goes in one piece per turn of the server's loop rather than one per post.
    // A server that stops runs it once more for the work of its last turn.
    std::function<void()> afterTurn = {};
};

// An HTTP/1.1 server for one address and port. Other methods than POST get 405 without reaching a handler.
// Starting, stopping and asking may happen from any thread, but not from inside a handler.
class HttpServer {
public:
    virtual ~HttpServer() = default;
    // Starting a running server fails with `failed`. A stopped server may start again on the same port.
    virtual std::expected<void, NetError> start(std::string host, std::uint16_t port, HttpHandlers handlers) = 0;
    // Closes the listening socket and every open connection; returns once no handler runs any more.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // The port the server listens on: the one asked for, or the one the system chose for port 0.
    virtual std::optional<std::uint16_t> port() const = 0;
};

} // namespace quillory::platform
