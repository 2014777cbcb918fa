#pragma once

#include "browser/BrowserMessage.h"
#include "core/Queue.h"
#include "model/ExtensionSupportedBrowser.h"
#include "model/LogSink.h"
#include "platform/Bundle.h"
#include "platform/HttpServer.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <set>

namespace quillory {

// An entry of the endpoint's listener table. Every kind passes a request error to its callback.
class BrowserMessageListener {
public:
    virtual ~BrowserMessageListener() = default;
    virtual void handleError(const BrowserRequestError& error) const = 0;
};

// The listener for one message kind; it hears every message of that kind and every request error, whatever
// their request id.
template <class Message> struct MessageListener final : BrowserMessageListener {
    using Callback = std::function<void(const std::expected<Message, BrowserRequestError>&)>;
    explicit MessageListener(Callback callback_) : callback(std::move(callback_)) {}
    void handleError(const BrowserRequestError& error) const override { callback(std::unexpected(error)); }
    Callback callback;
};

using BrowserEventMessageListener = MessageListener<BrowserEventMessage>;
using AckResponseListener = MessageListener<AckResponse>;
using ElementBoundsResponseListener = MessageListener<ElementBoundsResponse>;
using ClickPointResponseListener = MessageListener<ClickPointResponse>;
using NewTabNavigationResponseListener = MessageListener<NewTabNavigationResponse>;
using CurrentTabResponseListener = MessageListener<CurrentTabResponse>;
using SiblingHandleResponseListener = MessageListener<SiblingHandleResponse>;
using PingResponseListener = MessageListener<PingResponse>;
using VersionInfoResponseListener = MessageListener<VersionInfoResponse>;

// The application's end of the extensions' channel: answers every accepted post on 127.0.0.1 at once, then
// decodes it on one serial queue and hands it to the listeners of its kind. The HTTP server runs while the
// listener table holds an entry. Table changes, starting and stopping, decoding and every callback run on that
// queue, one at a time.
class WebServer {
public:
    static constexpr std::uint16_t productionPort = 6408;

    struct Services {
        platform::HttpServer& httpServer;
        Dispatcher& dispatcher;
        LogSink& log;
        const platform::Bundle& bundle;
        // The store's set of browsers that have shown a working extension; read and written on the queue.
        std::function<std::set<ExtensionSupportedBrowser>()> availableBrowsers;
        std::function<void(const std::set<ExtensionSupportedBrowser>&)> setAvailableBrowsers;
        // Tests give an ephemeral port.
        std::uint16_t port = productionPort;
    };

    using Remover = std::function<void()>;

    explicit WebServer(Services services);
    // Stops the server; tasks still queued then do nothing.
    ~WebServer();
    // Stops the server and the delivery of what is still queued; `drained` then runs on the queue once the task
    // in progress, if any, has finished. Shutdown uses it to keep the main loop turning while a callback on the
    // queue may still be waiting for it.
    void close(Task drained);
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Takes the id on the caller's thread and queues the insertion, which starts the server when it is not
    // running. The remover may be called from any thread, also after the server is gone.
    template <class Message> Remover addListener(typename MessageListener<Message>::Callback callback) {
        return insert(std::make_shared<MessageListener<Message>>(std::move(callback)));
    }
    void removeListener(std::int64_t id);

    // The reply to a post, on a server thread; public for the tests that stand in for the server.
    platform::HttpResponse handleRequest(const platform::HttpRequest& request);

    struct State;

private:
    Remover insert(std::shared_ptr<BrowserMessageListener> listener);

    std::shared_ptr<State> state_;
};

} // namespace quillory
