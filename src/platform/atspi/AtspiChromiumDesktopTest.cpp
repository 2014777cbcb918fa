// A web page's elements as Chromium publishes them when its renderer accessibility is forced on.
#include "platform/x11/testing/DesktopTesting.h"
#include "platform/atspi/AtspiTree.h"

#include <deque>

namespace quillory::atspi {

using platform::AXElement;

class AtspiChromiumDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x11::testing::ChromiumProcess::installed()) GTEST_SKIP() << "chromium is not installed";
        connection = x11::X11Connection::open();
        ASSERT_TRUE(connection) << "no X display";
        attachment = connection->attach(dispatcher);
        tree = AtspiTree::open(*connection, dispatcher.mainQueue());
        ASSERT_TRUE(tree) << "no accessibility bus";
    }
    void TearDown() override {
        chromium.reset();
        tree.reset();
    }
    bool startBrowser() {
        chromium = std::make_unique<x11::testing::ChromiumProcess>(
            "<!doctype html><html><head><title>Quillory Page</title></head><body>"
            "<button>Press Here</button> <a href=\"#next\">Next Page</a></body></html>");
        browser = chromium->pid();
        return chromium->started();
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
    std::unique_ptr<x11::testing::ChromiumProcess> chromium;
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
