#include "platform/sim/SimHttpClient.h"

#include "core/ManualRunLoop.h"
#include "platform/sim/SimFileSystem.h"

#include <boost/url/parse.hpp>

#include <gtest/gtest.h>

namespace quillory::sim {
namespace {

using namespace std::chrono_literals;
using platform::HttpError;

platform::Url url(std::string_view text) { return platform::Url(*boost::urls::parse_uri(text)); }

class SimHttpClientTest : public ::testing::Test {
protected:
    ManualRunLoop loop;
    SimFileSystem files{loop};
    SimHttpClient http{loop, files};
    const platform::Path folder = "/sim/home/user/.cache/quillory";

    void SetUp() override { ASSERT_TRUE(files.createDirectories(folder)); }
};

TEST_F(SimHttpClientTest, downloadArrivesAfterItsDelayIntoTheFileSystem) {
    http.answer("https://example.com/a", {.status = 200, .body = "body", .delay = 300ms});
    std::optional<platform::DownloadResult> result;
    http.download(url("https://example.com/a"), folder / "a", [&](platform::DownloadResult r) { result = r; });

    loop.advance(299ms);
    EXPECT_FALSE(result);
    EXPECT_FALSE(files.exists(folder / "a"));
    loop.advance(1ms);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->error, std::nullopt);
    EXPECT_EQ(*files.read(folder / "a"), (platform::Bytes{'b', 'o', 'd', 'y'}));
    ASSERT_EQ(http.calls().size(), 1u);
    EXPECT_EQ(http.calls()[0].method, "GET");
    EXPECT_EQ(http.calls()[0].destination, folder / "a");
}

TEST_F(SimHttpClientTest, failuresWriteNothingAndRefusedAddressesAreNotSent) {
    http.answer("https://example.com/big", {.status = 200, .body = std::string(11, 'x')});
    http.answer("https://example.com/down", {.error = HttpError::timedOut});
    platform::HttpLimits limits;
    limits.maxBodyBytes = 10;
    struct Case {
        std::string_view address;
        HttpError error;
    };
    for (const Case& c : {Case{"https://example.com/big", HttpError::bodyTooLarge},
                          Case{"https://example.com/down", HttpError::timedOut},
                          Case{"https://example.com/unknown", HttpError::connectFailed},
                          Case{"http://example.com/big", HttpError::insecureScheme}}) {
        std::optional<platform::DownloadResult> result;
        http.download(url(c.address), folder / "x", [&](platform::DownloadResult r) { result = r; }, limits);
        EXPECT_FALSE(result) << "never inline";
        loop.runUntilIdle();
        ASSERT_TRUE(result) << c.address;
        EXPECT_EQ(result->error, c.error) << c.address;
        EXPECT_FALSE(files.exists(folder / "x")) << c.address;
    }
    EXPECT_EQ(http.calls().size(), 3u);

    std::optional<platform::HttpResult> posted;
    http.setHandler([](const SimHttpCall& call) -> std::optional<SimHttpAnswer> {
        if (call.method != "POST") return std::nullopt;
        return SimHttpAnswer{.status = 201, .body = "got " + call.body};
    });
    http.post(url("http://127.0.0.1:6408/"), "application/json", "{}", [&](platform::HttpResult r) { posted = r; });
    loop.runUntilIdle();
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 201);
    EXPECT_EQ(posted->body, "got {}");
    EXPECT_EQ(http.calls().back().contentType, "application/json");
}

} // namespace
} // namespace quillory::sim
