#pragma once

// Test support: plain HTTP/1.1 exchanges with a server on 127.0.0.1, written out by hand so that a test controls
// every header, and a free port to start a server on.

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillory::posix {

struct LoopbackReply {
    int status = 0;
    std::map<std::string, std::string> headers;
    std::string body;
};

// A port nothing listens on right now.
inline std::uint16_t freeLoopbackPort() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return probe.local_endpoint().port();
}

// One connection that sends requests as given and reads one reply for each.
class LoopbackConnection {
public:
    explicit LoopbackConnection(std::uint16_t port) {
        boost::system::error_code ec;
        socket_.connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
        connected_ = !ec;
    }
    bool connected() const { return connected_; }

    // None when the server sent no well-formed reply. A server may answer before it has read all of a request and
    // close the connection, so a failed write still looks for the reply.
    std::optional<LoopbackReply> exchange(const std::string& rawRequest) {
        boost::system::error_code ec;
        boost::asio::write(socket_, boost::asio::buffer(rawRequest), ec);
        return read();
    }
    std::optional<LoopbackReply> read() {
        namespace http = boost::beast::http;
        boost::system::error_code ec;
        http::response<http::string_body> response;
        http::read(socket_, buffer_, response, ec);
        if (ec) return std::nullopt;
        LoopbackReply reply{static_cast<int>(response.result_int()), {}, response.body()};
        for (const auto& field : response) reply.headers[std::string(field.name_string())] = std::string(field.value());
        return reply;
    }

private:
    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_{io_};
    boost::beast::flat_buffer buffer_;
    bool connected_ = false;
};

// "POST / HTTP/1.1" with the given headers, a Content-Length and the body.
inline std::string rawPost(const std::string& body, const std::vector<std::string>& headers,
                           const std::string& method = "POST", const std::string& target = "/") {
    std::string text = method + " " + target + " HTTP/1.1\r\n";
    for (const auto& header : headers) text += header + "\r\n";
    if (method == "POST") text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

inline std::optional<LoopbackReply> postOnce(std::uint16_t port, const std::string& body,
                                             const std::vector<std::string>& headers) {
    LoopbackConnection connection(port);
    if (!connection.connected()) return std::nullopt;
    return connection.exchange(rawPost(body, headers));
}

} // namespace quillory::posix
