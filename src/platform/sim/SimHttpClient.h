#pragma once

#include "core/Queue.h"
#include "platform/FileSystem.h"
#include "platform/HttpClient.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillory::sim {

// What the simulated network answers for one address: a response after a delay, or a transport error.
struct SimHttpAnswer {
    int status = 200;
    std::string body;
    platform::Duration delay{};
    std::optional<platform::HttpError> error;
};

// One request that went out. Requests the client refused before sending are not recorded.
struct SimHttpCall {
    std::string method; // "GET" or "POST"
    std::string url;
    std::string contentType;
    std::string body;
    std::optional<platform::Path> destination;
};

// Answers from a table keyed by the whole address text, or from a handler consulted first; an address with no
// answer cannot be reached (connectFailed). Address checks and body limits are the real client's. Downloads
// are written into the given file system when their answer arrives. Completions go to `mainQueue`.
class SimHttpClient final : public platform::HttpClient {
public:
    using Handler = std::function<std::optional<SimHttpAnswer>(const SimHttpCall&)>;

    SimHttpClient(Queue& mainQueue, platform::FileSystem& files, platform::HttpLimits defaults = {});

    void answer(std::string url, SimHttpAnswer answer);
    void setHandler(Handler handler);
    std::vector<SimHttpCall> calls() const;

    void post(const platform::Url& url, std::string contentType, std::string body,
              std::function<void(platform::HttpResult)> done = {},
              std::optional<platform::HttpLimits> limits = std::nullopt) override;
    void download(const platform::Url& url, const platform::Path& destination,
                  std::function<void(platform::DownloadResult)> done,
                  std::optional<platform::HttpLimits> limits = std::nullopt) override;

private:
    // Records the call and finds its answer; a refused address gives its error without a call.
    SimHttpAnswer take(const platform::Url& url, SimHttpCall call);
    void deliver(platform::Duration delay, Task task);

    Queue& main_;
    platform::FileSystem& files_;
    platform::HttpLimits defaults_;
    mutable std::mutex mutex_;
    std::map<std::string, SimHttpAnswer> answers_;
    Handler handler_;
    std::vector<SimHttpCall> calls_;
};

} // namespace quillory::sim
