#pragma once

#include "platform/VideoPlayers.h"

#include <optional>

typedef struct _GtkWidget GtkWidget;
typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

namespace quillory::gtk {

// A video through GStreamer's playbin into a gtksink widget. The file is opened when the player is first
// told to play or pause and its widget is in a window. Main thread only.
class GstVideoPlayer final : public platform::VideoPlayer {
public:
    explicit GstVideoPlayer(const platform::Path& file);
    ~GstVideoPlayer() override;
    GstVideoPlayer(const GstVideoPlayer&) = delete;
    GstVideoPlayer& operator=(const GstVideoPlayer&) = delete;

    void play() override;
    void pause() override;
    void seekToZero() override;
    void onPlayedToEnd(std::function<void()> handler) override { onEnd_ = std::move(handler); }
    bool isPlaying() const override { return playing_; }

    // The widget the video is drawn in, for a window to hold; it lives as long as the player. None without a
    // display (the video then plays into nothing).
    GtkWidget* widget() const { return widget_; }
    // How far playback is; none before the file is open.
    std::optional<platform::Duration> position() const;

private:
    static int onBusMessage(GstBus* bus, GstMessage* message, void* self);
    // Playing or paused as last told, once the widget sits in a window: the sink opens a window of its own
    // for a widget that has none when it starts.
    void applyState();


    GstElement* pipeline_ = nullptr;
    GtkWidget* widget_ = nullptr;
    unsigned busWatch_ = 0;
    bool playing_ = false, told_ = false;
    std::function<void()> onEnd_;
};

} // namespace quillory::gtk
