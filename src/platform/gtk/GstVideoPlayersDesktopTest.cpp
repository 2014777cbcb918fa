#include "platform/gtk/GstVideoPlayers.h"
#include "platform/gtk/testing/GtkDesktopTesting.h"

#include <chrono>

namespace quillory::gtk {
namespace {

using namespace std::chrono_literals;
using testing::pumpFor;
using testing::pumpUntil;

class GstVideoPlayersDesktop : public testing::GtkDesktopTest {};

TEST_F(GstVideoPlayersDesktop, aClipPlaysInAWindowAndLoopsThroughItsEndHandler) {
    GstVideoPlayers players;
    auto player = players.create(std::string(QUILLORY_SOURCE_DIR) + "/tests/fixtures/looping-clip.webm");
    auto& gst = static_cast<GstVideoPlayer&>(*player);
    ASSERT_NE(gst.widget(), nullptr);

    int ends = 0;
    player->onPlayedToEnd([&] {
        ++ends;
        player->seekToZero();
    });
    EXPECT_FALSE(player->isPlaying());
    // Told to play before its widget is in a window, it waits for the window rather than opening one of its own.
    player->play();
    EXPECT_TRUE(player->isPlaying());
    pumpFor(300ms);
    EXPECT_EQ(gst.position(), std::nullopt);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Video");
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    gtk_container_add(GTK_CONTAINER(window), gst.widget());
    gtk_widget_show_all(window);
    ASSERT_TRUE(pumpUntil([&] { return gst.position().value_or(0ms) > 600ms; })) << "the clip does not advance";
    keepScreenshot("window");
    // The video is in our window; the sink opened no window of its own.
    EXPECT_FALSE(shownToplevel([&](GtkWindow* w) { return GTK_WIDGET(w) != window; })) << "a window of the sink's own";
    ASSERT_TRUE(pumpUntil([&] { return ends == 1; })) << "the clip never reached its end";
    // From the start again, still playing, and on to the end once more.
    ASSERT_TRUE(pumpUntil([&] { return gst.position() && *gst.position() < 600ms; })) << "the seek to zero did not land";
    ASSERT_TRUE(pumpUntil([&] { return gst.position().value_or(0ms) > 900ms; })) << "the clip stopped after its end";
    EXPECT_TRUE(player->isPlaying());
    ASSERT_TRUE(pumpUntil([&] { return ends == 2; }));

    player->pause();
    EXPECT_FALSE(player->isPlaying());
    player.reset();
    gtk_widget_destroy(window);
}

} // namespace
} // namespace quillory::gtk
