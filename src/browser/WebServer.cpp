#include "browser/WebServer.h"

#include "core/Text.h"
#include "core/UniqueID.h"

#include <algorithm>

#include <map>
#include <mutex>
#include <utility>

namespace quillory {
namespace {

const std::string successReply = R"({"success":true})";
const std::string failureReply = R"({"success":false})";

// Pairs of reason and value remembered for the one log line each; past this many, new pairs go unlogged.
constexpr std::size_t maxRememberedRejections = 1024;
// A post is logged as it comes when none came in this long before it; the posts of a busier spell are counted
// and logged as one line for each such span.
constexpr auto receivedLogSpan = std::chrono::seconds(1);
const std::string receivedLine = "Received message from browser extension";

std::string accessQueueLabel(const platform::Bundle& bundle) {
    std::string identifier = bundle.bundleIdentifier();
    const auto lastDot = identifier.rfind('.');
    if (lastDot != std::string::npos) identifier.resize(lastDot);
    return identifier + ".messageListenersAccessQueue";
}

// What the decode-failure line says about a post: never its body.
struct PostSummary {
    std::string method;
    std::string target;
    std::string body;

    std::string description() const {
        return method + " " + text::repairUtf8(target) + " (" + std::to_string(body.size()) + " bytes)";
    }
};

} // namespace

struct WebServer::State {
    explicit State(Services s)
        : services(std::move(s)), accessQueue(services.dispatcher.makeSerialQueue(accessQueueLabel(services.bundle))) {}

    Services services;
    std::shared_ptr<Queue> accessQueue;
    // The Host values a post may carry.
    const std::string loopbackHost = "127.0.0.1:" + std::to_string(services.port);
    const std::string localhostHost = "localhost:" + std::to_string(services.port);

    // Only on the access queue.
    std::map<std::int64_t, std::shared_ptr<BrowserMessageListener>> messageListeners;
    bool hasServerBeenSetup = false;
    std::set<platform::NetError> reportedStartErrors;

    // Held only around starting and stopping, so that a task queued before the owner went away cannot start the
    // server after the destructor stopped it.
    std::mutex lifetimeMutex;
    bool closed = false;

    std::mutex rejectionsMutex;
    std::set<std::pair<std::string, std::string>> loggedRejections;

    // The posts answered in this turn of the server's loop, handed to the queue together at its end.
    std::mutex answeredMutex;
    std::vector<PostSummary> answered;

    // Posts received since the last line about them, while a span is open.
    std::mutex receivedMutex;
    bool receivedSpanOpen = false;
    std::uint64_t receivedUnlogged = 0;

    platform::HttpHandlers handlers(const std::shared_ptr<State>& self) {
        std::weak_ptr<State> weak = self;
        return {
            .onPost = [weak](const platform::HttpRequest& request) {
                if (auto state = weak.lock()) return state->handleRequest(state, request);
                return platform::HttpResponse{503, "application/json", failureReply};
            },
            .onBodyTooLarge = [weak](const platform::HttpRequest& request) {
                auto state = weak.lock();
                if (!state) return platform::HttpResponse{503, "application/json", failureReply};
                if (auto refused = state->refusal(request)) return *refused;
                return state->reject(413, "body too large", originOrHost(request));
            },
            .afterTurn = [weak] {
                if (auto state = weak.lock()) state->handOverAnswered(state);
            },
        };
    }

    static std::string originOrHost(const platform::HttpRequest& request) {
        if (auto origin = request.header("Origin")) return std::string(*origin);
        return std::string(request.header("Host").value_or(""));
    }

    // Only extension pages may post, and only to this port by this machine's names. A second Host or Origin would
    // leave the check judging one value while a proxy or a later reader takes the other.
    std::optional<platform::HttpResponse> refusal(const platform::HttpRequest& request) {
        for (const std::string_view name : {"Host", "Origin"})
            if (std::ranges::count_if(request.headers, [name](const auto& header) {
                    return platform::isSameHeaderName(header.first, name);
                }) > 1)
                return reject(400, "repeated header", name);
        if (auto origin = request.header("Origin");
            origin && !origin->starts_with("chrome-extension://") && !origin->starts_with("moz-extension://"))
            return reject(403, "origin", *origin);
        if (auto host = request.header("Host"); host && *host != loopbackHost && *host != localhostHost)
            return reject(403, "host", *host);
        return std::nullopt;
    }

    platform::HttpResponse reject(int status, std::string_view reason, std::string_view value) {
        bool first = false;
        {
            std::lock_guard lock(rejectionsMutex);
            if (loggedRejections.size() < maxRememberedRejections)
                first = loggedRejections.emplace(std::string(reason), std::string(value)).second;
        }
        if (first)
            services.log.log("Rejected request from browser side: " + std::string(reason) + " " +
                                 text::repairUtf8(value),
                             false);
        return {status, "application/json", failureReply};
    }

    platform::HttpResponse handleRequest(const std::shared_ptr<State>& self, const platform::HttpRequest& request) {
        if (auto refused = refusal(request)) return *refused;
        noteReceived(self);
        // Set aside once the reply is on its way, and queued with the others of the same turn: waking the queue's
        // thread is neither the browser's wait nor, once per post, the server's.
        return {200, "application/json", successReply,
                [self, post = PostSummary{request.method, request.target, request.body}]() mutable {
                    std::lock_guard lock(self->answeredMutex);
                    self->answered.push_back(std::move(post));
                }};
    }

    void handOverAnswered(const std::shared_ptr<State>& self) {
        std::vector<PostSummary> posts;
        {
            std::lock_guard lock(answeredMutex);
            posts.swap(answered);
        }
        if (posts.empty()) return;
        accessQueue->post([self, posts = std::move(posts)] {
            for (const auto& post : posts) self->dispatchMessage(post);
        });
    }

    // A flood of posts would otherwise write a line each: the first of a spell is logged as it comes, the rest
    // as one count per span while they keep coming.
    void noteReceived(const std::shared_ptr<State>& self) {
        {
            std::lock_guard lock(receivedMutex);
            if (receivedSpanOpen) {
                ++receivedUnlogged;
                return;
            }
            receivedSpanOpen = true;
        }
        services.log.log(receivedLine, false);
        closeReceivedSpanLater(self);
    }

    void closeReceivedSpanLater(const std::shared_ptr<State>& self) {
        accessQueue->postAfter(receivedLogSpan, [weak = std::weak_ptr<State>(self)] {
            if (auto state = weak.lock()) state->closeReceivedSpan(state);
        });
    }

    void closeReceivedSpan(const std::shared_ptr<State>& self) {
        std::uint64_t count = 0;
        {
            std::lock_guard lock(receivedMutex);
            count = std::exchange(receivedUnlogged, 0);
            // A quiet span ends the spell; the next post is logged as it comes.
            if (count == 0) receivedSpanOpen = false;
        }
        if (count == 0) return;
        services.log.log("Received " + std::to_string(count) + (count == 1 ? " more message" : " more messages") +
                             " from browser extension in the last second",
                         false);
        closeReceivedSpanLater(self);
    }

    void start(const std::shared_ptr<State>& self) {
        std::lock_guard lock(lifetimeMutex);
        if (closed || services.httpServer.isRunning()) return;
        // The handlers are the same at every start; the flag only records that they were made.
        hasServerBeenSetup = true;
        auto started = services.httpServer.start("127.0.0.1", services.port, handlers(self));
        if (!started && reportedStartErrors.insert(started.error()).second)
            services.log.log("Failed to start the browser extension server on port " +
                                 std::to_string(services.port) + ": " + std::string(platform::name(started.error())),
                             true);
    }

    static void remove(const std::shared_ptr<State>& self, std::int64_t id) {
        self->accessQueue->post([self, id] {
            self->messageListeners.erase(id);
            if (!self->messageListeners.empty()) return;
            std::lock_guard lock(self->lifetimeMutex);
            if (!self->closed) self->services.httpServer.stop();
        });
    }

    template <std::size_t I> void deliver(const BrowserMessage& message) {
        using Kind = std::variant_alternative_t<I, BrowserMessage>;
        std::vector<std::shared_ptr<const MessageListener<Kind>>> listeners;
        for (const auto& [id, listener] : messageListeners)
            if (auto typed = std::dynamic_pointer_cast<const MessageListener<Kind>>(listener))
                listeners.push_back(std::move(typed));
        const std::expected<Kind, BrowserRequestError> result(std::get<I>(message));
        for (const auto& listener : listeners) listener->callback(result);
    }

    template <std::size_t... I> void deliverKind(const BrowserMessage& message, std::index_sequence<I...>) {
        ((message.index() == I ? deliver<I>(message) : void()), ...);
    }

    void dispatchMessage(const PostSummary& post) {
        if (isClosed()) return;
        auto decoded = decodeBrowserMessage(post.body, services.dispatcher.clock(),
                                            [this](ExtensionSupportedBrowser browser) { markAvailable(browser); });
        if (!decoded) {
            services.log.log("Failed to decode message from browser: " + post.description(), true);
            return;
        }
        if (const auto* error = std::get_if<BrowserRequestError>(&*decoded)) {
            const auto everyone = messageListeners;
            for (const auto& [id, listener] : everyone) listener->handleError(*error);
            return;
        }
        deliverKind(*decoded, std::make_index_sequence<std::variant_size_v<BrowserMessage> - 1>{});
    }

    void markAvailable(ExtensionSupportedBrowser browser) {
        if (!services.availableBrowsers || !services.setAvailableBrowsers) return;
        auto browsers = services.availableBrowsers();
        browsers.insert(browser);
        services.setAvailableBrowsers(browsers);
    }

    bool isClosed() {
        std::lock_guard lock(lifetimeMutex);
        return closed;
    }
};

WebServer::WebServer(Services services) : state_(std::make_shared<State>(std::move(services))) {}

WebServer::~WebServer() {
    std::lock_guard lock(state_->lifetimeMutex);
    state_->closed = true;
    state_->services.httpServer.stop();
}

void WebServer::close(Task drained) {
    {
        std::lock_guard lock(state_->lifetimeMutex);
        state_->closed = true;
        state_->services.httpServer.stop();
    }
    state_->accessQueue->post(std::move(drained));
}

WebServer::Remover WebServer::insert(std::shared_ptr<BrowserMessageListener> listener) {
    const std::int64_t id = nextUniqueID();
    state_->accessQueue->post([state = state_, id, listener = std::move(listener)]() mutable {
        state->messageListeners.emplace(id, std::move(listener));
        state->start(state);
    });
    return [state = state_, id] { State::remove(state, id); };
}

void WebServer::removeListener(std::int64_t id) { State::remove(state_, id); }

platform::HttpResponse WebServer::handleRequest(const platform::HttpRequest& request) {
    return state_->handleRequest(state_, request);
}

} // namespace quillory
