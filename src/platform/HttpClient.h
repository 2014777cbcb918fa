#pragma once

#include "platform/Types.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillory::platform {

enum class HttpError {
    invalidUrl,     // no host, or a scheme other than http and https
    insecureScheme, // plain http to a host that is not this machine
    resolveFailed,
    connectFailed,
    tlsFailed,      // the handshake failed, a certificate that does not verify or does not name the host included
    timedOut,
    bodyTooLarge,   // the response body went past the limit
    badResponse,    // not a well-formed HTTP response, or one cut off before its end
    fileFailed,     // the temporary file could not be written or moved into place
};

std::string_view name(HttpError error);

struct HttpLimits {
    // Resolving and connecting together.
    Duration connectTimeout = std::chrono::seconds(15);
    // From the start of the request to the last byte of the response.
    Duration totalTimeout = std::chrono::seconds(60);
    std::uint64_t maxBodyBytes = 8 * 1024 * 1024;
};

// A response that arrived whole has a status and no error; with an error the status is 0.
struct HttpResult {
    int status = 0;
    std::string body;
    std::optional<HttpError> error;
};

// Without an error the whole body, whatever the status, now lies at the destination, replacing what was there.
// With an error nothing was written there.
struct DownloadResult {
    int status = 0;
    std::uint64_t bodyBytes = 0;
    std::optional<HttpError> error;
};

// 127.0.0.0/8, ::1 and "localhost".
bool isLoopbackHost(const Url& url);
// None when a request may go to `url`: https anywhere, plain http only to this machine.
std::optional<HttpError> checkRequestUrl(const Url& url);

// Posts and downloads. Submitting is thread-safe; every completion runs on the main queue, on a later turn
// than the submission, including a refusal of the address. Redirects are not followed.
class HttpClient {
public:
    virtual ~HttpClient() = default;

    // A POST of `body`. Limits not given are the client's own.
    virtual void post(const Url& url, std::string contentType, std::string body,
                      std::function<void(HttpResult)> done = {}, std::optional<HttpLimits> limits = std::nullopt) = 0;
    // A GET whose body goes to a temporary file beside `destination`, moved over it once the body arrived whole.
    virtual void download(const Url& url, const Path& destination, std::function<void(DownloadResult)> done,
                          std::optional<HttpLimits> limits = std::nullopt) = 0;
};

} // namespace quillory::platform
