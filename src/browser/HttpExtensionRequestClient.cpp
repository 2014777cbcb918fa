#include "browser/HttpExtensionRequestClient.h"

#include "actions/BrowserClickAction.h"
#include "actions/NewTabNavigationAction.h"
#include "core/UniqueID.h"
#include "elements/ListElementIdentifier.h"
#include "elements/ToggleableWordPair.h"

#include <map>
#include <mutex>
#include <utility>
#include <variant>

namespace quillory {

namespace {

// The acknowledged flag and the removers, shared by the access queue's callbacks and the main queue's time-out
// and cancel.
struct WaitState {
    std::mutex mutex;
    bool acknowledged = false;
    bool cancelled = false;
    bool ackListening = true, answerListening = true;
    WebServer::Remover removeAck, removeAnswer;
    TimerId timeout = 0;

    // Under the lock. True once neither listener stands.
    bool stopListening(bool ack, bool answer) {
        if (ack && std::exchange(ackListening, false)) removeAck();
        if (answer && std::exchange(answerListening, false)) removeAnswer();
        return !ackListening && !answerListening;
    }
};

std::string_view listElementIdentifierTypeString(const ListElementIdentifier& identifier) {
    return std::visit(
        []<class Case>(const Case&) -> std::string_view {
            if constexpr (std::is_same_v<Case, ListElementIdentifier::NthFromFirst>) return "nthFromFirst";
            else if constexpr (std::is_same_v<Case, ListElementIdentifier::NthFromLast>) return "nthFromLast";
            else if constexpr (std::is_same_v<Case, ListElementIdentifier::First>) return "first";
            else return "last";
        },
        identifier.kind);
}

std::optional<std::int64_t> listElementIdentifierIndex(const ListElementIdentifier& identifier) {
    if (auto* nth = std::get_if<ListElementIdentifier::NthFromFirst>(&identifier.kind)) return nth->n;
    if (auto* nth = std::get_if<ListElementIdentifier::NthFromLast>(&identifier.kind)) return nth->n;
    return std::nullopt;
}

json::Object plainRequest(std::string_view requestType, std::int64_t requestID) {
    json::Object object;
    object["requestType"] = requestType;
    object["requestID"] = requestID;
    return object;
}

json::Object actionRequest(std::string_view actionType, std::int64_t requestID) {
    auto object = plainRequest("action", requestID);
    object["actionType"] = actionType;
    return object;
}

} // namespace

// Owns the wait state of every request whose listeners still stand. The listeners reach it only weakly: the
// removers they would otherwise hold keep the endpoint alive, and a request that is never answered must not keep
// it alive for good.
struct HttpExtensionRequestClient::InFlightRequests {
    std::mutex mutex;
    std::map<std::int64_t, std::shared_ptr<WaitState>> waits;

    void release(std::int64_t requestID) {
        std::shared_ptr<WaitState> released;
        std::lock_guard lock(mutex);
        if (auto it = waits.find(requestID); it != waits.end()) {
            released = std::move(it->second);
            waits.erase(it);
        }
    }
};

HttpExtensionRequestClient::HttpExtensionRequestClient(Services services)
    : services_(services), inFlight_(std::make_shared<InFlightRequests>()) {}

HttpExtensionRequestClient::~HttpExtensionRequestClient() = default;

json::Object browserActionRequest(const BrowserClickAction& step, const BrowserElementHandlePtr& handle,
                                  std::optional<std::int64_t> nodeIndexHint, std::string_view actionType,
                                  std::int64_t requestID) {
    const auto& element = handle ? handle : step.handle();
    json::Object object;
    object["requestType"] = "action";
    object["requestID"] = requestID;
    object["actionID"] = step.id().string();
    object["actionType"] = actionType;
    object["nodeIndexHint"] = nodeIndexHint ? json::Value(*nodeIndexHint) : json::Value(nullptr);
    object["offsetLocation"] = json::encode(step.offsetLocation());
    if (element)
        for (const auto& entry : element->dictionaryRepresentation()) object[entry.key()] = entry.value();
    if (step.listAncestorHandle() && step.listAncestorIndexPathToElement()) {
        object["listAncestorHandle"] = step.listAncestorHandle()->dictionaryRepresentation();
        object["listAncestorIndexPathToElement"] =
            json::encodeArray(*step.listAncestorIndexPathToElement(), [](std::int64_t i) { return json::Value(i); });
        object["listElementIdentifierTypeString"] = listElementIdentifierTypeString(step.listElementIdentifier());
        if (auto index = listElementIdentifierIndex(step.listElementIdentifier()))
            object["listElementIdentifierIndex"] = *index;
    }
    const auto& strategy = step.browserClickTargetStrategy();
    object["browserClickTargetStrategy"] = strategy.caseName();
    if (const auto* neighbor = strategy.neighbor()) object["neighboringElement"] = neighbor->dictionaryRepresentation();
    if (const auto& own = step.handle(); own && !own->identifyingNodeType())
        if (auto pair = toggleableWordPair(own->ariaLabel().value_or(own->textContent())))
            object["toggleableWordPair"] = json::Array{json::Value(pair->first), json::Value(pair->second)};
    if (const auto& page = step.pageRelativeLocation()) object["pageRelativeLocation"] = json::encode(*page);
    return object;
}

void HttpExtensionRequestClient::sendMessageToExtension(const json::Object& message,
                                                        const std::optional<platform::Url>& url,
                                                        ExtensionSupportedBrowser browser) {
    const auto port = services_.ports.extensionPort(browser);
    if (!port) return;
    json::Object envelope;
    envelope["message"] = message;
    if (url) envelope["url"] = url->buffer();
    services_.http.post(platform::Url("http://127.0.0.1:" + std::to_string(*port)), "application/json",
                        json::serialize(envelope));
}

void HttpExtensionRequestClient::broadcastNotification(std::string_view type) {
    json::Object notification;
    notification["notificationType"] = type;
    for (auto browser : allExtensionSupportedBrowsers)
        sendMessageToExtension(notification, std::nullopt, browser);
}

void HttpExtensionRequestClient::sendConcurrentDownloadsStatus(ExtensionSupportedBrowser browser) {
    json::Object notification;
    notification["notificationType"] = "concurrentDownloadsStatus";
    notification["maxNumConcurrentDownloads"] = 5;
    sendMessageToExtension(notification, std::nullopt, browser);
}

std::function<void()>
HttpExtensionRequestClient::waitWith(std::int64_t requestID,
                                     const std::function<WebServer::Remover(std::function<bool()>)>& listen,
                                     std::function<void(BrowserRequestError)> reject) {
    auto state = std::make_shared<WaitState>();
    {
        std::lock_guard lock(inFlight_->mutex);
        inFlight_->waits.emplace(requestID, state);
    }
    std::weak_ptr<WaitState> weak = state;
    std::weak_ptr<InFlightRequests> registry = inFlight_;
    // Runs `change` on the live wait state under its lock; lets the registry go of it once no listener stands.
    auto withState = [weak, registry, requestID](auto change) {
        auto live = weak.lock();
        if (!live) return decltype(change(*live, nullptr))();
        bool finished = false;
        auto result = [&] {
            std::lock_guard lock(live->mutex);
            return change(*live, &finished);
        }();
        if (auto owner = registry.lock(); owner && finished) owner->release(requestID);
        return result;
    };

    // Held while registering, so that no callback runs before the removers are in place.
    std::unique_lock registering(state->mutex);
    state->removeAck = services_.webServer.addListener<AckResponse>(
        [withState, requestID](const std::expected<AckResponse, BrowserRequestError>& result) {
            if ((result ? result->requestID : result.error().requestID) != requestID) return;
            withState([&](WaitState& s, bool* finished) {
                if (result) s.acknowledged = true;
                *finished = s.stopListening(true, false);
                return 0;
            });
        });
    // The answer listener's claim: false once the request was cancelled, else its listener is removed.
    state->removeAnswer = listen([withState] {
        return withState([](WaitState& s, bool* finished) {
            if (s.cancelled) return false;
            *finished = s.stopListening(false, true);
            return true;
        });
    });
    state->timeout = services_.mainQueue.postAfter(acknowledgementTimeout, [withState, requestID, reject] {
        const bool unacknowledged = withState([](WaitState& s, bool* finished) {
            if (s.acknowledged || s.cancelled) return false;
            *finished = s.stopListening(true, true);
            return true;
        });
        if (unacknowledged) reject(BrowserRequestError{requestID, BrowserRequestErrorType::requestNotAcked});
    });
    registering.unlock();
    return [withState, &queue = services_.mainQueue] {
        withState([&queue](WaitState& s, bool* finished) {
            if (s.cancelled) return 0;
            s.cancelled = true;
            *finished = s.stopListening(true, true);
            queue.cancel(s.timeout);
            return 0;
        });
    };
}

template <class Answer>
BrowserRequest<Answer> HttpExtensionRequestClient::request(const std::function<void(std::int64_t)>& post) {
    const std::int64_t requestID = nextUniqueID();
    auto [promise, resolver] = Promise<Answer>::pending();
    auto cancel = waitForBrowserResponse<Answer>(resolver, requestID);
    post(requestID);
    return {promise, std::move(cancel)};
}

BrowserRequest<std::string> HttpExtensionRequestClient::requestPing(ExtensionSupportedBrowser browser) {
    auto ping = request<PingResponse>(
        [&](std::int64_t id) { sendMessageToExtension(plainRequest("ping", id), std::nullopt, browser); });
    return {ping.response.then(services_.mainQueue, [](const PingResponse& answer) { return answer.message; }),
            ping.cancel};
}

BrowserRequest<CurrentTabResponse> HttpExtensionRequestClient::requestCurrentTabInfo(ExtensionSupportedBrowser browser) {
    return request<CurrentTabResponse>(
        [&](std::int64_t id) { sendMessageToExtension(plainRequest("currentTabInfo", id), std::nullopt, browser); });
}

BrowserRequest<VersionInfoResponse> HttpExtensionRequestClient::requestVersionInfo(ExtensionSupportedBrowser browser) {
    return request<VersionInfoResponse>(
        [&](std::int64_t id) { sendMessageToExtension(plainRequest("versionInfo", id), std::nullopt, browser); });
}

BrowserRequest<ElementBoundsResponse>
HttpExtensionRequestClient::requestFocusedSelectBounds(ExtensionSupportedBrowser browser) {
    return request<ElementBoundsResponse>([&](std::int64_t id) {
        sendMessageToExtension(actionRequest("focusedSelectBounds", id), std::nullopt, browser);
    });
}

BrowserRequest<NewTabNavigationResponse>
HttpExtensionRequestClient::requestNewTabNavigation(ExtensionSupportedBrowser browser,
                                                    const NewTabNavigationAction& step) {
    return request<NewTabNavigationResponse>([&](std::int64_t id) {
        auto object = actionRequest("newTabNavigation", id);
        object["actionID"] = step.id().string();
        object["url"] = step.urlString();
        sendMessageToExtension(object, std::nullopt, browser);
    });
}

BrowserRequest<std::vector<BrowserElementHandlePtr>>
HttpExtensionRequestClient::requestSiblingHandles(ExtensionSupportedBrowser browser, const BrowserClickAction& step,
                                                  std::optional<std::int64_t> nodeIndexHint) {
    auto siblings = request<SiblingHandleResponse>([&](std::int64_t id) {
        sendBrowserActionRequest(browser, step, nullptr, nodeIndexHint, "getSiblingHandles", id);
    });
    return {siblings.response.then(services_.mainQueue,
                                   [](const SiblingHandleResponse& answer) { return answer.siblingHandles; }),
            siblings.cancel};
}

BrowserRequest<ClickPointResponse> HttpExtensionRequestClient::requestClick(ExtensionSupportedBrowser browser,
                                                                            const BrowserClickAction& step,
                                                                            BrowserElementHandlePtr handle,
                                                                            std::optional<std::int64_t> nodeIndexHint) {
    return request<ClickPointResponse>(
        [&](std::int64_t id) { sendBrowserActionRequest(browser, step, handle, nodeIndexHint, "click", id); });
}

void HttpExtensionRequestClient::sendBrowserActionRequest(ExtensionSupportedBrowser browser,
                                                          const BrowserClickAction& step,
                                                          const BrowserElementHandlePtr& handle,
                                                          std::optional<std::int64_t> nodeIndexHint,
                                                          std::string_view actionType, std::int64_t requestID) {
    sendMessageToExtension(browserActionRequest(step, handle, nodeIndexHint, actionType, requestID), step.tabURL(),
                           browser);
}

} // namespace quillory
