#include "app/SharedViewWrappers.h"

#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(PathControlView, showsNothingWithoutALocationAndTheLocationOnceItIsSet) {
    sim::SimDesktop desk;
    PathControlView view;
    platform::ViewHost host(desk.loop(), [&] { return view.render(); });
    EXPECT_EQ(host.current().kind, platform::ViewKind::pathControl);
    EXPECT_EQ(host.current().attrs.value, "");
    view.url = platform::Path("/home/user/Documents/Quillory");
    host.renderNow();
    EXPECT_EQ(host.current().attrs.value, "/home/user/Documents/Quillory");
}

class VideoPlayerViewTest : public ::testing::Test {
protected:
    static sim::SimBundleContents withClip() {
        sim::SimBundleContents contents;
        contents.resources = {"ax-permissions-demo.webm"};
        return contents;
    }
    sim::SimDesktop desk;
    sim::SimBundle bundle{withClip()};
    bool isPlaying = false;
    platform::ViewHost host{desk.loop(), [this] {
                                return VideoPlayerView{.videos = desk.videos(), .bundle = bundle, .isPlaying = isPlaying}.render();
                            }};
    sim::SimVideoPlayer& player() { return *desk.videos().players().at(0); }
};

TEST_F(VideoPlayerViewTest, startsOnlyWhenToldToPlayNeverPausesAndLoopsAtTheEnd) {
    ASSERT_EQ(desk.videos().players().size(), 1u);
    EXPECT_EQ(player().file(), bundle.resourcesDir() / "ax-permissions-demo.webm");
    EXPECT_EQ(host.current().attrs.frame.width, 400);
    EXPECT_EQ(host.current().attrs.frame.height, 400);
    host.renderNow();
    EXPECT_TRUE(player().log().empty()) << "not playing until told";

    isPlaying = true;
    host.renderNow();
    EXPECT_TRUE(player().isPlaying());
    isPlaying = false;
    host.renderNow();
    EXPECT_TRUE(player().isPlaying()) << "switching back does not pause";

    player().finish();
    EXPECT_TRUE(player().isPlaying());
    EXPECT_EQ(player().log(), (std::vector<std::string>{"play", "end", "seekToZero"}));
    EXPECT_EQ(desk.videos().players().size(), 1u) << "one player for the view's whole life";
}

} // namespace
} // namespace quillory
