#include "platform/posix/BeastHttpClient.h"

#include "core/ManualRunLoop.h"
#include "platform/posix/testing/LoopbackServerTesting.h"
#include "platform/posix/testing/LoopbackTlsServerTesting.h"
#include "platform/testing/TemporaryFolderTesting.h"

#include <boost/url/parse.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quillory::posix {
namespace {

using namespace std::chrono_literals;
using platform::DownloadResult;
using platform::HttpError;
using platform::HttpLimits;

platform::Url url(const std::string& text) { return platform::Url(*boost::urls::parse_uri(text)); }

std::string contents(const platform::Path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const platform::Path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<std::string> namesIn(const platform::Path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::ranges::sort(names);
    return names;
}

class BeastHttpClientTest : public ::testing::Test {
protected:
    ManualRunLoop loop;
    SignallingQueue main{loop};
    LoopbackTestServer server;
    testing::TemporaryFolder folder;
    BeastHttpClient client{main};
    std::size_t posts = 0;

    // Runs the completion on the test's loop once the client has posted it.
    template <class Result>
    Result awaitCompletion(std::optional<Result>& slot) {
        EXPECT_TRUE(main.waitForPosts(++posts));
        EXPECT_FALSE(slot) << "completions run on the main queue, not on the I/O thread";
        loop.runUntilIdle();
        EXPECT_TRUE(slot);
        return slot.value_or(Result{});
    }
    DownloadResult download(const std::string& address, const platform::Path& destination,
                            std::optional<HttpLimits> limits = std::nullopt) {
        return downloadWith(client, address, destination, limits);
    }
    DownloadResult downloadWith(BeastHttpClient& via, const std::string& address, const platform::Path& destination,
                                std::optional<HttpLimits> limits = std::nullopt) {
        std::optional<DownloadResult> result;
        via.download(url(address), destination, [&](DownloadResult r) { result = r; }, limits);
        return awaitCompletion(result);
    }
};

TEST_F(BeastHttpClientTest, downloadMovesTheWholeBodyIntoPlaceWhateverTheStatus) {
    server.answer("/gallery-macros/ok", {.status = 200, .body = "sealed bytes"});
    writeFile(folder / "ok", "older download");

    auto ok = download(server.url("/gallery-macros/ok"), folder / "ok");
    EXPECT_EQ(ok.error, std::nullopt);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.bodyBytes, 12u);
    EXPECT_EQ(contents(folder / "ok"), "sealed bytes");

    auto missing = download(server.url("/nothing-here"), folder / "missing");
    EXPECT_EQ(missing.error, std::nullopt);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(contents(folder / "missing"), "not found");

    auto byName = download("http://localhost:" + std::to_string(server.port()) + "/gallery-macros/ok", folder / "named");
    EXPECT_EQ(byName.status, 200);

    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"missing", "named", "ok"}));
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"GET /gallery-macros/ok", "GET /nothing-here",
                                                            "GET /gallery-macros/ok"}));
}

TEST_F(BeastHttpClientTest, failedTransfersLeaveTheOldFileAndNoTemporaryFile) {
    server.answer("/cut", {.status = 200, .body = std::string(1000, 'x'), .cutAfter = 10});
    server.answer("/big", {.status = 200, .body = std::string(100, 'x')});
    server.answer("/silent", {.silent = true});
    std::uint16_t closedPort = 0;
    {
        boost::asio::io_context io;
        boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
        closedPort = probe.local_endpoint().port();
    }
    HttpLimits small;
    small.maxBodyBytes = 50;
    HttpLimits quick;
    quick.totalTimeout = 300ms;

    struct Case {
        std::string address;
        std::optional<HttpLimits> limits;
        HttpError error;
    };
    const Case cases[] = {
        {server.url("/cut"), std::nullopt, HttpError::badResponse},
        {server.url("/big"), small, HttpError::bodyTooLarge},
        {server.url("/silent"), quick, HttpError::timedOut},
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/x", std::nullopt, HttpError::connectFailed},
    };
    writeFile(folder / "target", "old");
    for (const auto& c : cases) {
        auto result = download(c.address, folder / "target", c.limits);
        EXPECT_EQ(result.error, c.error) << c.address;
        EXPECT_EQ(result.status, 0) << c.address;
        EXPECT_EQ(contents(folder / "target"), "old") << c.address;
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"target"}) << c.address;
    }
}

TEST_F(BeastHttpClientTest, refusesPlainHttpToOtherHostsBeforeConnecting) {
    for (const auto& [address, error] : {std::pair{std::string("http://example.com/gallery-macros/x"), HttpError::insecureScheme},
                                         std::pair{"http://10.1.2.3:" + std::to_string(server.port()) + "/x", HttpError::insecureScheme},
                                         std::pair{std::string("ftp://127.0.0.1/x"), HttpError::invalidUrl}}) {
        auto result = download(address, folder / "x");
        EXPECT_EQ(result.error, error) << address;
    }
    EXPECT_TRUE(namesIn(folder.path()).empty());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(BeastHttpClientTest, httpsRefusesACertificateNoTrustedAuthoritySigned) {
    Credentials selfSigned(nullptr, false);
    TlsServer tls(selfSigned);
    auto result = download(tls.url("127.0.0.1", "/gallery-macros/x"), folder / "x");
    EXPECT_EQ(result.error, HttpError::tlsFailed);
    EXPECT_TRUE(namesIn(folder.path()).empty());
}

TEST_F(BeastHttpClientTest, httpsNeedsATrustedChainThatNamesTheHost) {
    Credentials authority(nullptr, true);
    Credentials leaf(&authority, false);
    TlsServer tls(leaf);
    testing::TemporaryFolder trust;
    writeFile(trust / "authority.pem", authority.pem());
    // The trust store is read at the client's first https request; OpenSSL takes its file from this variable.
    const char* before = std::getenv("SSL_CERT_FILE");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("SSL_CERT_FILE", (trust / "authority.pem").c_str(), 1);
    BeastHttpClient trusting{main};
    auto named = downloadWith(trusting, tls.url("127.0.0.1", "/gallery-macros/x"), folder / "x");
    if (saved) ::setenv("SSL_CERT_FILE", saved->c_str(), 1);
    else ::unsetenv("SSL_CERT_FILE");

    EXPECT_EQ(named.error, std::nullopt);
    EXPECT_EQ(named.status, 200);
    EXPECT_EQ(contents(folder / "x"), "secure");

    // The same server and chain under a name its certificate does not hold.
    auto otherName = downloadWith(trusting, tls.url("localhost", "/gallery-macros/y"), folder / "y");
    EXPECT_EQ(otherName.error, HttpError::tlsFailed);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"x"});
}

TEST_F(BeastHttpClientTest, postSendsTheBodyAndReturnsTheAnswer) {
    server.answer("/events/onboarding_started", {.status = 201, .body = "thanks"});
    std::optional<platform::HttpResult> result;
    client.post(url(server.url("/events/onboarding_started")), "application/x-www-form-urlencoded", "userID=abc",
                [&](platform::HttpResult r) { result = r; });
    auto answer = awaitCompletion(result);
    EXPECT_EQ(answer.error, std::nullopt);
    EXPECT_EQ(answer.status, 201);
    EXPECT_EQ(answer.body, "thanks");
    EXPECT_EQ(server.requests(), std::vector<std::string>{"POST /events/onboarding_started"});
}

} // namespace
} // namespace quillory::posix
