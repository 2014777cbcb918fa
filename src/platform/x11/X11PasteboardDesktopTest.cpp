#include "platform/x11/testing/DesktopTesting.h"
#include "platform/x11/X11Pasteboard.h"

#include <cstdio>
#include <future>

namespace quillory::x11 {

class PasteboardDesktop : public testing::DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        pasteboard = std::make_unique<X11Pasteboard>(*connection);
    }
    // Runs a shell command beside the main loop, which must keep answering the clipboard meanwhile.
    std::string run(const std::string& command) {
        auto output = std::async(std::launch::async, [command] {
            std::string out;
            if (FILE* pipe = popen(command.c_str(), "r")) {
                char buffer[256];
                while (auto n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
                pclose(pipe);
            }
            return out;
        });
        testing::pumpUntil([&] { return output.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return output.get();
    }
    std::unique_ptr<X11Pasteboard> pasteboard;
};

TEST_F(PasteboardDesktop, textRoundTripsWithAnotherClient) {
    pasteboard->clearContents();
    pasteboard->setString("grüße 😀");
    EXPECT_EQ(run("xclip -o -selection clipboard"), "grüße 😀");
    EXPECT_EQ(pasteboard->itemTypes(), (std::vector<std::vector<std::string>>{{"public.utf8-plain-text"}}));

    run("printf 'from outside' | xclip -i -selection clipboard >/dev/null 2>&1");
    ASSERT_TRUE(testing::pumpUntil([&] { return pasteboard->string() == "from outside"; }));
    EXPECT_EQ(pasteboard->itemTypes(), (std::vector<std::vector<std::string>>{{"public.utf8-plain-text"}}));
    EXPECT_EQ(pasteboard->data(0, "image/png"), std::nullopt);
}

TEST_F(PasteboardDesktop, theChangeCountRisesOnEveryCopyOurOwnAndOutside) {
    const auto start = pasteboard->changeCount();
    pasteboard->clearContents();
    EXPECT_EQ(pasteboard->changeCount(), start + 1);
    pasteboard->setString("ours");
    EXPECT_EQ(pasteboard->changeCount(), start + 1);
    run("printf one | xclip -i -selection clipboard >/dev/null 2>&1");
    EXPECT_TRUE(testing::pumpUntil([&] { return pasteboard->changeCount() == start + 2; }));
    run("printf two | xclip -i -selection clipboard >/dev/null 2>&1");
    EXPECT_TRUE(testing::pumpUntil([&] { return pasteboard->changeCount() == start + 3; }));
    EXPECT_EQ(pasteboard->string(), "two");
}

TEST_F(PasteboardDesktop, concealedContentsCarryThePasswordManagerHint) {
    pasteboard->clearContents();
    pasteboard->writeItems({{{{"public.utf8-plain-text", {'p', 'w'}}, {"org.nspasteboard.ConcealedType", {}}}}});
    const auto targets = run("xclip -o -selection clipboard -t TARGETS");
    EXPECT_NE(targets.find("x-kde-passwordManagerHint"), std::string::npos) << targets;
    EXPECT_EQ(run("xclip -o -selection clipboard -t x-kde-passwordManagerHint"), "secret");
    EXPECT_EQ(run("xclip -o -selection clipboard"), "pw");
    // Plain contents carry no hint.
    pasteboard->clearContents();
    pasteboard->setString("plain");
    EXPECT_EQ(run("xclip -o -selection clipboard -t TARGETS").find("x-kde-passwordManagerHint"), std::string::npos);
}

TEST_F(PasteboardDesktop, anEmptyClipboardHasNoItems) {
    EXPECT_EQ(pasteboard->itemTypes(), (std::vector<std::vector<std::string>>{}));
    EXPECT_EQ(pasteboard->string(), std::nullopt);
}

} // namespace quillory::x11
