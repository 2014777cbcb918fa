#include "platform/posix/BeastHttpClient.h"

#include "core/ManualRunLoop.h"
#include "platform/posix/LoopbackTestServer.h"
#include "platform/posix/TemporaryFolder.h"

#include <boost/asio/ssl.hpp>
#include <boost/url/parse.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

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

// An EC key and a certificate for it, signed by `issuer` or else by itself. An authority may sign others; any
// other certificate names the address 127.0.0.1.
class Credentials {
public:
    Credentials(const Credentials* issuer, bool isAuthority) {
        key_ = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
        cert_ = X509_new();
        X509_set_version(cert_, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert_), isAuthority ? 1 : 2);
        X509_gmtime_adj(X509_getm_notBefore(cert_), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert_), 3600);
        X509_set_pubkey(cert_, key_);
        const char* commonName = isAuthority ? "Test authority" : "127.0.0.1";
        X509_NAME_add_entry_by_txt(X509_get_subject_name(cert_), "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
        X509* signer = issuer ? issuer->cert_ : cert_;
        X509_set_issuer_name(cert_, X509_get_subject_name(signer));
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, signer, cert_, nullptr, nullptr, 0);
        addExtension(context, NID_basic_constraints, isAuthority ? "critical,CA:TRUE" : "CA:FALSE");
        if (isAuthority) addExtension(context, NID_key_usage, "critical,keyCertSign,cRLSign");
        else addExtension(context, NID_subject_alt_name, "IP:127.0.0.1");
        X509_sign(cert_, issuer ? issuer->key_ : key_, EVP_sha256());
    }
    ~Credentials() {
        X509_free(cert_);
        EVP_PKEY_free(key_);
    }
    Credentials(const Credentials&) = delete;
    Credentials& operator=(const Credentials&) = delete;

    void useIn(boost::asio::ssl::context& tls) const {
        SSL_CTX_use_certificate(tls.native_handle(), cert_);
        SSL_CTX_use_PrivateKey(tls.native_handle(), key_);
    }
    std::string pem() const {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, cert_);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        std::string text(data, static_cast<std::size_t>(size));
        BIO_free(bio);
        return text;
    }

private:
    void addExtension(X509V3_CTX& context, int nid, const char* value) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        X509_add_ext(cert_, extension, -1);
        X509_EXTENSION_free(extension);
    }

    EVP_PKEY* key_ = nullptr;
    X509* cert_ = nullptr;
};

// A TLS server on 127.0.0.1 that answers every request it reads with 200 and the body "secure".
class TlsServer {
public:
    explicit TlsServer(const Credentials& served) {
        namespace asio = boost::asio;
        served.useIn(tls_);
        acceptor_.open(asio::ip::tcp::v4());
        acceptor_.bind({asio::ip::make_address("127.0.0.1"), 0});
        acceptor_.listen();
        asio::co_spawn(io_, acceptLoop(), [](std::exception_ptr) {});
        thread_ = std::thread([this] { io_.run(); });
    }
    ~TlsServer() {
        io_.stop();
        thread_.join();
    }
    std::string url(std::string_view host, std::string_view target) const {
        return "https://" + std::string(host) + ":" + std::to_string(acceptor_.local_endpoint().port()) +
               std::string(target);
    }

private:
    boost::asio::awaitable<void> acceptLoop() {
        for (;;) {
            auto socket = co_await acceptor_.async_accept(boost::asio::use_awaitable);
            boost::asio::co_spawn(io_, serve(std::move(socket)), [](std::exception_ptr) {});
        }
    }
    boost::asio::awaitable<void> serve(boost::asio::ip::tcp::socket socket) {
        namespace http = boost::beast::http;
        boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream(std::move(socket), tls_);
        co_await stream.async_handshake(boost::asio::ssl::stream_base::server, boost::asio::use_awaitable);
        boost::beast::flat_buffer buffer;
        http::request<http::string_body> request;
        co_await http::async_read(stream, buffer, request, boost::asio::use_awaitable);
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecure";
        co_await boost::asio::async_write(stream, boost::asio::buffer(reply), boost::asio::use_awaitable);
    }

    boost::asio::ssl::context tls_{boost::asio::ssl::context::tls_server};
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_{io_};
    std::thread thread_;
};

class BeastHttpClientTest : public ::testing::Test {
protected:
    ManualRunLoop loop;
    SignallingQueue main{loop};
    LoopbackTestServer server;
    TemporaryFolder folder;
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
    TemporaryFolder trust;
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
