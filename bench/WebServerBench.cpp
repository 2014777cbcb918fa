// The local endpoint on the real Beast server: replies per second from 8 clients on kept-alive connections, and
// the reply latency of one client posting 1,000 times a second. The baseline is the same Beast server replying
// {"success":true} from a bare handler, with no endpoint behind it; `endpointAgainstBareServer` alternates the two
// within one run. The endpoint's log goes nowhere here: the logger's own cost is the store's to measure.

#include "browser/testing/BrowserTesting.h"
#include "browser/WebServer.h"
#include "platform/posix/BeastHttpServer.h"
#include "platform/posix/testing/LoopbackClientTesting.h"
#include "platform/sim/SimBundle.h"
#include "model/testing/RecordingLogTesting.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace quillory {
namespace {

using namespace std::chrono_literals;

struct Endpoint {
    Endpoint() {
        auto keep = webServer.addListener<BrowserEventMessage>([this](const auto&) { decoded.fetch_add(1); });
        (void)keep;
        dispatcher.drain();
    }
    const std::uint16_t port = posix::freeLoopbackPort();
    testing::DrainableDispatcher dispatcher;
    posix::BeastHttpServer server;
    sim::SimBundle bundle;
    quillory::testing::RecordingLog log;
    WebServer webServer{{server, dispatcher, log, bundle, {}, {}, port}};
    std::atomic<long> decoded = 0;
};

struct BareServer {
    BareServer() {
        (void)server.start("127.0.0.1", 0, {[](const platform::HttpRequest&) {
                               return platform::HttpResponse{200, "application/json", R"({"success":true})"};
                           }});
        port = *server.port();
    }
    posix::BeastHttpServer server;
    std::uint16_t port = 0;
};

Endpoint& endpoint() {
    static Endpoint instance;
    return instance;
}
BareServer& bareServer() {
    static BareServer instance;
    return instance;
}

// Argument 0: a small control event (103 bytes); 1: a click with its element description (2 KB).
const char* fixtureFor(const benchmark::State& state) {
    return state.range(0) == 0 ? "startup.json" : "click-structural.json";
}

std::string request(std::uint16_t port, const char* fixture) {
    return posix::rawPost(testing::messageFixtureText(fixture),
                          {"Host: 127.0.0.1:" + std::to_string(port), "Content-Type: application/json",
                           "Origin: chrome-extension://abcdefghijklmnopabcdefghijklmnop"});
}

void replies(benchmark::State& state, std::uint16_t port) {
    const std::string text = request(port, fixtureFor(state));
    posix::LoopbackConnection connection(port);
    for (auto _ : state) {
        auto reply = connection.exchange(text);
        if (!reply || reply->status != 200) state.SkipWithError("no reply");
    }
    state.SetItemsProcessed(state.iterations());
}

// One post every millisecond; the figures are the latency of each reply.
void latency(benchmark::State& state, std::uint16_t port) {
    const std::string text = request(port, fixtureFor(state));
    posix::LoopbackConnection connection(port);
    std::vector<double> micros;
    auto next = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::this_thread::sleep_until(next);
        next += 1ms;
        const auto start = std::chrono::steady_clock::now();
        auto reply = connection.exchange(text);
        const auto end = std::chrono::steady_clock::now();
        if (!reply) state.SkipWithError("no reply");
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) { return micros.empty() ? 0.0 : micros[std::size_t(q * double(micros.size() - 1))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
}

// The endpoint and the bare server in alternating phases of 8 clients posting back to back, so that the load of the
// shared machine, which drifts over seconds, weighs on both alike. Counters: each one's posts per second over all
// its phases, and the endpoint's share of the bare server's rate.
void endpointAgainstBareServer(benchmark::State& state) {
    constexpr int clients = 8;
    constexpr auto phase = 250ms;
    const char* fixture = fixtureFor(state);
    const std::uint16_t ports[] = {endpoint().port, bareServer().port};
    long posts[2] = {0, 0};
    std::chrono::duration<double> spent[2] = {};
    for (auto _ : state) {
        for (int server = 0; server < 2; ++server) {
            std::atomic<long> done = 0;
            std::atomic<bool> failed = false;
            const auto start = std::chrono::steady_clock::now();
            std::vector<std::thread> threads;
            for (int i = 0; i < clients; ++i)
                threads.emplace_back([&, port = ports[server]] {
                    const std::string text = request(port, fixture);
                    posix::LoopbackConnection connection(port);
                    while (std::chrono::steady_clock::now() - start < phase) {
                        auto reply = connection.exchange(text);
                        if (!reply || reply->status != 200) failed = true;
                        done.fetch_add(1);
                    }
                });
            for (auto& thread : threads) thread.join();
            if (failed) state.SkipWithError("no reply");
            posts[server] += done;
            spent[server] += std::chrono::steady_clock::now() - start;
        }
    }
    const double endpointRate = double(posts[0]) / spent[0].count(), bareRate = double(posts[1]) / spent[1].count();
    state.counters["endpoint_per_s"] = endpointRate;
    state.counters["bare_per_s"] = bareRate;
    state.counters["ratio"] = bareRate > 0 ? endpointRate / bareRate : 0;
}

// What the endpoint's queue does with each click after the reply, for scale.
void decodeClickMessage(benchmark::State& state) {
    const auto body = testing::messageFixtureText("click-structural.json");
    SystemClock clock;
    for (auto _ : state) benchmark::DoNotOptimize(decodeBrowserMessage(body, clock));
}

void endpointReplies(benchmark::State& state) { replies(state, endpoint().port); }
void bareServerReplies(benchmark::State& state) { replies(state, bareServer().port); }
void endpointLatencyAt1000PerSecond(benchmark::State& state) { latency(state, endpoint().port); }
void bareServerLatencyAt1000PerSecond(benchmark::State& state) { latency(state, bareServer().port); }

BENCHMARK(endpointReplies)->Arg(0)->Arg(1)->Threads(8)->UseRealTime()->MinTime(2);
BENCHMARK(bareServerReplies)->Arg(0)->Arg(1)->Threads(8)->UseRealTime()->MinTime(2);
BENCHMARK(endpointLatencyAt1000PerSecond)->Arg(0)->Arg(1)->Iterations(3000)->UseRealTime();
BENCHMARK(bareServerLatencyAt1000PerSecond)->Arg(0)->Arg(1)->Iterations(3000)->UseRealTime();
BENCHMARK(endpointAgainstBareServer)->Arg(0)->Arg(1)->Iterations(12)->UseRealTime();
BENCHMARK(decodeClickMessage);

} // namespace
} // namespace quillory
