#include "platform/gtk/GstVideoPlayers.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace quillory::gtk {
namespace {

using namespace std::chrono_literals;

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The screen as a user sees it now, kept beside the test's log.
void keepScreenshot() {
    const char* dir = std::getenv("QUILLORY_SCREENSHOT_DIR");
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string shot = std::string(dir ? dir : ".") + "/" + test->test_suite_name() + "." + test->name() + ".window.png";
    if (std::system(("import -window root '" + shot + "' 2>/dev/null").c_str()) == 0) std::fprintf(stderr, "screenshot: %s\n", shot.c_str());
}

TEST(GstVideoPlayers, aClipPlaysInAWindowAndLoopsThroughItsEndHandler) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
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
    pumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(gst.position(), std::nullopt);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Video");
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    gtk_container_add(GTK_CONTAINER(window), gst.widget());
    gtk_widget_show_all(window);
    ASSERT_TRUE(pumpUntil([&] { return gst.position().value_or(0ms) > 600ms; })) << "the clip does not advance";
    keepScreenshot();
    // The video is in our window; the sink opened no window of its own.
    GList* windows = gtk_window_list_toplevels();
    int shown = 0;
    for (GList* w = windows; w; w = w->next) shown += gtk_widget_get_mapped(GTK_WIDGET(w->data)) ? 1 : 0;
    g_list_free(windows);
    EXPECT_EQ(shown, 1);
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
