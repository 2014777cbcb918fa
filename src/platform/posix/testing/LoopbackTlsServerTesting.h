#pragma once

// Test support: certificates made at run time and an https server on 127.0.0.1 that serves one of them. A test
// trusts its authority only for itself or its child (OpenSSL's SSL_CERT_FILE); nothing is installed.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quillory::posix {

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

// A TLS server on 127.0.0.1 that answers every request it reads with 200 and the body "secure", and keeps
// "METHOD /target" of each.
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
    // "POST /path" for each request, in order of arrival.
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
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
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(std::string(request.method_string()) + " " + std::string(request.target()));
        }
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecure";
        co_await boost::asio::async_write(stream, boost::asio::buffer(reply), boost::asio::use_awaitable);
    }

    boost::asio::ssl::context tls_{boost::asio::ssl::context::tls_server};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_{io_};
    std::thread thread_;
};

} // namespace quillory::posix
