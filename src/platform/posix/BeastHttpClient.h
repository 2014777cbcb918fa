#pragma once

#include "core/Queue.h"
#include "platform/HttpClient.h"

#include <memory>

namespace quillory::posix {

// HTTP/1.1 over Asio on one I/O thread of its own. https verifies the server's certificate chain against the
// system's trust store and the host name; plain http goes only to loopback addresses, checked again after the
// name is resolved. Completions are posted to `mainQueue`, which must outlive the client. Destroying the client
// abandons the requests in flight: their completions never run.
class BeastHttpClient final : public platform::HttpClient {
public:
    explicit BeastHttpClient(Queue& mainQueue, platform::HttpLimits defaults = {});
    ~BeastHttpClient() override;
    BeastHttpClient(const BeastHttpClient&) = delete;
    BeastHttpClient& operator=(const BeastHttpClient&) = delete;

    void post(const platform::Url& url, std::string contentType, std::string body,
              std::function<void(platform::HttpResult)> done = {},
              std::optional<platform::HttpLimits> limits = std::nullopt) override;
    void download(const platform::Url& url, const platform::Path& destination,
                  std::function<void(platform::DownloadResult)> done,
                  std::optional<platform::HttpLimits> limits = std::nullopt) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace quillory::posix
