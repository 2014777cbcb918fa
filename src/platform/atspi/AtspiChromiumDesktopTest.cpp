// A web page's elements as Chromium publishes them when its renderer accessibility is forced on.
#include "platform/x11/DesktopTesting.h"
#include "platform/atspi/AtspiTree.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace quillory::atspi {

using platform::AXElement;

class AtspiChromiumDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "chromium is not installed";
        connection = x11::X11Connection::open();
        ASSERT_TRUE(connection) << "no X display";
        attachment = connection->attach(dispatcher);
        tree = AtspiTree::open(*connection, dispatcher.mainQueue());
        ASSERT_TRUE(tree) << "no accessibility bus";
        dir = std::filesystem::temp_directory_path() / ("quillory-chromium-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "profile");
        std::ofstream(dir / "page.html") << "<!doctype html><html><head><title>Quillory Page</title></head><body>"
                                            "<button>Press Here</button> <a href=\"#next\">Next Page</a></body></html>";
    }
    void TearDown() override {
        if (browser > 0) {
            ::kill(-browser, SIGKILL);
            ::waitpid(browser, nullptr, 0);
        }
        tree.reset();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    bool startBrowser() {
        const std::string profile = "--user-data-dir=" + (dir / "profile").string();
        const std::string page = "file://" + (dir / "page.html").string();
        browser = ::fork();
        if (browser == 0) {
            ::setpgid(0, 0);
            // Its complaints about the absent system bus would bury the test's own output.
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            ::setenv("ACCESSIBILITY_ENABLED", "1", 1);
            ::execlp("chromium", "chromium", "--no-sandbox", "--force-renderer-accessibility", "--no-first-run",
                     "--no-default-browser-check", "--disable-gpu", "--password-store=basic", "--window-size=900,700",
                     profile.c_str(), page.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return browser > 0;
    }
    std::string text(const AXElement& e, std::string_view name) {
        auto v = tree->attribute(e, name);
        auto* s = v ? std::get_if<std::string>(&*v) : nullptr;
        return s ? *s : "";
    }
    // Breadth first from the browser's application element, bounded: a browser's tree is large.
    AXElement find(std::string_view role, std::string_view title) {
        std::deque<AXElement> queue{tree->application(browser)};
        for (int steps = 0; !queue.empty() && steps < 3000; ++steps) {
            AXElement e = queue.front();
            queue.pop_front();
            if (text(e, "AXRole") == role && text(e, "AXTitle") == title) return e;
            auto children = tree->attribute(e, "AXChildren");
            if (children)
                for (auto& c : std::get<std::vector<AXElement>>(*children)) queue.push_back(c);
        }
        return {};
    }

    x11::GLibDispatcher dispatcher{2};
    std::unique_ptr<x11::X11Connection> connection;
    Subscription attachment;
    std::unique_ptr<AtspiTree> tree;
    std::filesystem::path dir;
    pid_t browser = -1;
};

TEST_F(AtspiChromiumDesktop, exposesItsPagesButtonsAndLinks) {
    ASSERT_TRUE(startBrowser());
    AXElement link;
    ASSERT_TRUE(x11::testing::pumpUntil([&] { return bool(link = find("AXLink", "Next Page")); }, std::chrono::seconds(60)))
        << "the page's link never appeared on the bus";
    auto frame = tree->attribute(link, "AXFrame");
    ASSERT_TRUE(frame);
    const Rect f = std::get<Rect>(*frame);
    EXPECT_GT(f.size.width, 0);
    EXPECT_GT(f.size.height, 0);
    EXPECT_TRUE((Rect{{0, 0}, {1280, 800}}).contains(f.origin)) << f.origin.x << "," << f.origin.y;
    EXPECT_TRUE(find("AXButton", "Press Here"));
    EXPECT_TRUE(find("AXWebArea", "Quillory Page"));
}

} // namespace quillory::atspi
