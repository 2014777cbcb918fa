// A real browser against the endpoint: a web page on another loopback port may not post events, the test
// extension's service worker may.

#include "browser/BrowserEventListener.h"
#include "browser/testing/BrowserTesting.h"
#include "browser/WebServer.h"
#include "platform/posix/BeastHttpServer.h"
#include "platform/posix/testing/LoopbackClientTesting.h"
#include "platform/posix/testing/LoopbackServerTesting.h"
#include "platform/testing/TemporaryFolderTesting.h"
#include "platform/sim/SimBundle.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quillory {
namespace {

using namespace std::chrono_literals;

std::optional<std::string> findOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const auto candidate = std::filesystem::path(folder) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return std::nullopt;
}

// The browser in a process group of its own, ended with its helpers when the test is done.
class BrowserProcess {
public:
    BrowserProcess(const std::string& program, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), program);
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, program.c_str(), &files, &attributes, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
    }
    ~BrowserProcess() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = 0;
};

std::string pageText(std::uint16_t endpointPort) {
    const std::string body =
        R"({"eventType":"abort","browserName":"chrome","browserEvent":{"browserName":"chrome"}})";
    return R"(<!doctype html><html><body><script>
const endpoint = "http://127.0.0.1:)" +
           std::to_string(endpointPort) + R"(/";
const body = ')" + body + R"(';
async function attempt(init) {
  try { const reply = await fetch(endpoint, init); return String(reply.status); } catch (e) { return "failed"; }
}
(async () => {
  const simple = await attempt({method: "POST", headers: {"Content-Type": "text/plain"}, body});
  const json = await attempt({method: "POST", headers: {"Content-Type": "application/json"}, body});
  await fetch("/done?simple=" + simple + "&json=" + json);
})();
</script></body></html>)";
}

TEST(WebServerChromium, pagesMayNotPostButTheExtensionMay) {
    const auto chromium = findOnPath("chromium");
    if (!chromium) GTEST_SKIP() << "chromium is not installed (scripts/setup installs it); the real-browser test is skipped";

    testing::DrainableDispatcher dispatcher;
    posix::BeastHttpServer server;
    sim::SimBundle bundle;
    testing::RecordingLog log;
    const std::uint16_t port = posix::freeLoopbackPort();
    WebServer webServer{{server, dispatcher, log, bundle, {}, {}, port}};
    BrowserEventListener listener(webServer);
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> events;
    listener.addCallback([&](const BrowserEventPtr& event) {
        std::lock_guard lock(mutex);
        events.push_back(event->typeName());
        arrived.notify_all();
    });

    posix::LoopbackTestServer pages;
    pages.answer("/page.html", {200, pageText(port), std::nullopt, false, "text/html"});

    testing::TemporaryFolder folder;
    const auto extension = folder.path() / "extension";
    std::filesystem::copy(std::string(QUILLORY_FIXTURES_DIR) + "/chromium-extension", extension);
    std::ofstream(extension / "config.json") << "{\"port\": " << port << "}\n";

    BrowserProcess browser(*chromium, {"--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                                       "--no-first-run", "--no-default-browser-check",
                                       "--disable-features=DisableLoadExtensionCommandLineSwitch",
                                       "--user-data-dir=" + (folder.path() / "profile").string(),
                                       "--disable-extensions-except=" + extension.string(),
                                       "--load-extension=" + extension.string(), pages.url("/page.html")});
    ASSERT_TRUE(browser.started());

    const auto pageDone = [&] {
        for (const auto& request : pages.requests())
            if (request.starts_with("GET /done")) return std::optional<std::string>(request);
        return std::optional<std::string>();
    };
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    std::unique_lock lock(mutex);
    while ((events.empty() || !pageDone()) && std::chrono::steady_clock::now() < deadline)
        arrived.wait_for(lock, 200ms);
    ASSERT_TRUE(pageDone()) << "the page never reported back";
    ASSERT_FALSE(events.empty()) << "the extension's event never arrived";
    // The simple request reached the endpoint and was refused; the JSON one stopped at its preflight.
    EXPECT_EQ(*pageDone(), "GET /done?simple=failed&json=failed");
    EXPECT_EQ(log.count("Rejected request from browser side: origin " + pages.url()), 1u);
    for (const auto& event : events) EXPECT_EQ(event, "BrowserStartupEvent");
    // The first post of a spell is logged as it comes; the rest of the spell are counted in a line a second later.
    EXPECT_GE(log.count("Received message from browser extension"), 1u);
    EXPECT_LE(log.count("Received message from browser extension"), events.size());
    lock.unlock();
    server.stop();
    ASSERT_TRUE(dispatcher.drain());
}

} // namespace
} // namespace quillory
