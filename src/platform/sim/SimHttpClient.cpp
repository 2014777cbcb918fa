#include "platform/sim/SimHttpClient.h"

namespace quillory::sim {

using platform::HttpError;

SimHttpClient::SimHttpClient(Queue& mainQueue, platform::FileSystem& files, platform::HttpLimits defaults)
    : main_(mainQueue), files_(files), defaults_(defaults) {}

void SimHttpClient::answer(std::string url, SimHttpAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_[std::move(url)] = std::move(answer);
}

void SimHttpClient::setHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

std::vector<SimHttpCall> SimHttpClient::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

SimHttpAnswer SimHttpClient::take(const platform::Url& url, SimHttpCall call) {
    if (auto refused = platform::checkRequestUrl(url)) return SimHttpAnswer{.error = refused};
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
        handler = handler_;
    }
    // The handler runs unlocked so that it may arrange further answers.
    if (handler)
        if (auto answer = handler(call)) return *answer;
    std::lock_guard lock(mutex_);
    if (auto it = answers_.find(call.url); it != answers_.end()) return it->second;
    return SimHttpAnswer{.error = HttpError::connectFailed};
}

void SimHttpClient::deliver(platform::Duration delay, Task task) {
    if (delay > platform::Duration::zero())
        main_.postAfter(delay, std::move(task));
    else
        main_.post(std::move(task));
}

void SimHttpClient::post(const platform::Url& url, std::string contentType, std::string body,
                         std::function<void(platform::HttpResult)> done, std::optional<platform::HttpLimits> limits) {
    SimHttpCall call{"POST", std::string(url.buffer()), std::move(contentType), std::move(body), std::nullopt};
    const auto answer = take(url, std::move(call));
    const auto cap = limits.value_or(defaults_).maxBodyBytes;
    deliver(answer.delay, [answer, cap, done = std::move(done)] {
        if (!done) return;
        platform::HttpResult result;
        if (answer.error)
            result.error = answer.error;
        else if (answer.body.size() > cap)
            result.error = HttpError::bodyTooLarge;
        else
            result = {answer.status, answer.body, std::nullopt};
        done(std::move(result));
    });
}

void SimHttpClient::download(const platform::Url& url, const platform::Path& destination,
                             std::function<void(platform::DownloadResult)> done,
                             std::optional<platform::HttpLimits> limits) {
    SimHttpCall call{"GET", std::string(url.buffer()), "", "", destination};
    const auto answer = take(url, std::move(call));
    const auto cap = limits.value_or(defaults_).maxBodyBytes;
    deliver(answer.delay, [this, answer, cap, destination, done = std::move(done)] {
        platform::DownloadResult result;
        if (answer.error) {
            result.error = answer.error;
        } else if (answer.body.size() > cap) {
            result.error = HttpError::bodyTooLarge;
        } else {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(answer.body.data());
            if (files_.writeAtomically(destination, {bytes, answer.body.size()}))
                result = {answer.status, answer.body.size(), std::nullopt};
            else
                result.error = HttpError::fileFailed;
        }
        if (done) done(std::move(result));
    });
}

} // namespace quillory::sim
