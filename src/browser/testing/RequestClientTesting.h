#pragma once

// Test support: the request client and the endpoint on the simulated desktop's manual loop, with the extension's
// side played by the test: it reads what was posted to a port and posts its answers to the endpoint.

#include "browser/testing/BrowserTesting.h"
#include "browser/HttpExtensionRequestClient.h"
#include "browser/WebServer.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimHttpClient.h"
#include "platform/sim/SimHttpServer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::testing {

class RequestClientHarness {
public:
    static constexpr std::uint16_t chromePort = 7001, firefoxPort = 7002;

    RequestClientHarness() {
        publishPort(ExtensionSupportedBrowser::chrome, std::to_string(chromePort));
        publishPort(ExtensionSupportedBrowser::firefox, std::to_string(firefoxPort));
    }

    void publishPort(ExtensionSupportedBrowser browser, std::string_view text) {
        const auto path = ports.portFilePath(browser);
        ASSERT_TRUE(desk.files().createDirectories(path.parent_path()));
        ASSERT_TRUE(desk.files().write(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
    }
    void removePort(ExtensionSupportedBrowser browser) { (void)desk.files().remove(ports.portFilePath(browser)); }

    // The envelopes posted to a port, oldest first.
    std::vector<json::Object> envelopes(std::uint16_t port) const {
        std::vector<json::Object> out;
        for (const auto& call : http.calls())
            if (call.url == "http://127.0.0.1:" + std::to_string(port)) {
                EXPECT_EQ(call.method, "POST");
                EXPECT_EQ(call.contentType, "application/json");
                out.push_back(json::parse(call.body)->as_object());
            }
        return out;
    }
    std::int64_t lastRequestID(std::uint16_t port = chromePort) const {
        const auto sent = envelopes(port);
        return sent.empty() ? 0 : sent.back().at("message").as_object().at("requestID").as_int64();
    }

    // Posts as the extension does and lets the endpoint's queue hand it out. A stopped endpoint (no listener
    // left) takes nothing.
    void extensionPosts(const std::string& body) {
        loop.runUntilIdle();
        (void)server.deliver(extensionPost(body, WebServer::productionPort));
        loop.runUntilIdle();
    }
    void acknowledge(std::int64_t id) { extensionPosts(R"({"requestID": )" + std::to_string(id) + R"(, "ack": 1})"); }
    void reportError(std::int64_t id, std::string_view error) {
        extensionPosts(R"({"requestID": )" + std::to_string(id) + R"(, "error": ")" + std::string(error) + R"("})");
    }

    // True while the endpoint's listener table holds an entry.
    bool endpointListening() {
        loop.runUntilIdle();
        return server.isRunning();
    }

    sim::SimDesktop desk;
    ManualRunLoop& loop = desk.loop();
    sim::SimHttpServer server;
    RecordingLog log;
    WebServer webServer{{server, loop, log, desk.bundle(), {}, {}, WebServer::productionPort}};
    ExtensionPortReader ports{desk.files(), desk.bundle(), log};
    sim::SimHttpClient http{loop, desk.files()};
    HttpExtensionRequestClient client{{webServer, http, ports, loop}};
};

} // namespace quillory::testing
