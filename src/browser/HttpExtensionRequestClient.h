#pragma once

#include "browser/BrowserResponses.h"
#include "browser/ExtensionRequestClient.h"
#include "browser/SupportedBrowsers.h"
#include "browser/WebServer.h"
#include "core/Failure.h"
#include "core/Json.h"
#include "core/Promise.h"
#include "core/Queue.h"
#include "platform/HttpClient.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// Posts to the port each extension publishes; the extension acknowledges and answers through the endpoint.
class HttpExtensionRequestClient final : public ExtensionRequestClient {
public:
    static constexpr Duration acknowledgementTimeout = std::chrono::milliseconds(3000);

    struct Services {
        WebServer& webServer;
        platform::HttpClient& http;
        ExtensionPortReader& ports;
        RunLoop& mainQueue;
    };

    explicit HttpExtensionRequestClient(Services services);
    ~HttpExtensionRequestClient() override;
    HttpExtensionRequestClient(const HttpExtensionRequestClient&) = delete;
    HttpExtensionRequestClient& operator=(const HttpExtensionRequestClient&) = delete;

    // Nothing is sent when the browser's port file holds no port; the outcome of the post is never read.
    void sendMessageToExtension(const json::Object& message, const std::optional<platform::Url>& url,
                                ExtensionSupportedBrowser browser);
    // {"notificationType": type} to Chrome, then Firefox.
    void broadcastNotification(std::string_view type);
    void broadcastNewMacroStarting() override { broadcastNotification("new macro starting"); }
    void broadcastRecordingStarting() { broadcastNotification("recording starting"); }
    void broadcastRecordingStopping() { broadcastNotification("recording stopping"); }
    void broadcastAbort() override { broadcastNotification("abort"); }
    void sendConcurrentDownloadsStatus(ExtensionSupportedBrowser browser) override;

    BrowserRequest<std::string> requestPing(ExtensionSupportedBrowser browser);
    BrowserRequest<CurrentTabResponse> requestCurrentTabInfo(ExtensionSupportedBrowser browser) override;
    BrowserRequest<VersionInfoResponse> requestVersionInfo(ExtensionSupportedBrowser browser);
    BrowserRequest<ElementBoundsResponse> requestFocusedSelectBounds(ExtensionSupportedBrowser browser) override;
    BrowserRequest<NewTabNavigationResponse> requestNewTabNavigation(ExtensionSupportedBrowser browser,
                                                                     const NewTabNavigationAction& step) override;
    BrowserRequest<std::vector<BrowserElementHandlePtr>>
    requestSiblingHandles(ExtensionSupportedBrowser browser, const BrowserClickAction& step,
                          std::optional<std::int64_t> nodeIndexHint) override;
    BrowserRequest<ClickPointResponse> requestClick(ExtensionSupportedBrowser browser, const BrowserClickAction& step,
                                                    BrowserElementHandlePtr handle,
                                                    std::optional<std::int64_t> nodeIndexHint) override;

    // Builds and posts the request; nothing waits. The envelope's "url" is the step's page.
    void sendBrowserActionRequest(ExtensionSupportedBrowser browser, const BrowserClickAction& step,
                                  const BrowserElementHandlePtr& handle, std::optional<std::int64_t> nodeIndexHint,
                                  std::string_view actionType, std::int64_t requestID);

    // Registers the acknowledgement and answer listeners for the id and starts the acknowledgement time-out;
    // the request is to be posted right after. Returns the cancel operation.
    template <class Answer>
    std::function<void()> waitForBrowserResponse(Resolver<Answer> resolver, std::int64_t requestID) {
        return waitWith(
            requestID,
            [this, resolver, requestID](std::function<bool()> claim) {
                return services_.webServer.addListener<Answer>(
                    [resolver, requestID, claim](const std::expected<Answer, BrowserRequestError>& result) {
                        if ((result ? result->requestID : result.error().requestID) != requestID || !claim()) return;
                        if (result)
                            resolver.fulfill(*result);
                        else
                            resolver.reject(Failure::of(result.error()));
                    });
            },
            [resolver](BrowserRequestError error) { resolver.reject(Failure::of(error)); });
    }

private:
    // Takes an id, waits for the answer, then lets `post` send the request under that id.
    template <class Answer>
    BrowserRequest<Answer> request(const std::function<void(std::int64_t)>& post);
    // `listen` registers the answer listener; the claim it is given removes that listener and tells whether the
    // answer may still settle the request.
    std::function<void()> waitWith(std::int64_t requestID,
                                   const std::function<WebServer::Remover(std::function<bool()>)>& listen,
                                   std::function<void(BrowserRequestError)> reject);

    struct InFlightRequests;

    Services services_;
    std::shared_ptr<InFlightRequests> inFlight_;
};

} // namespace quillory
