#include "platform/gtk/GstVideoPlayer.h"

#include <gst/gst.h>
#include <gtk/gtk.h>

#include <chrono>

namespace quillory::gtk {

GstVideoPlayer::GstVideoPlayer(const platform::Path& file) {
    pipeline_ = gst_element_factory_make("playbin", nullptr);
    if (!pipeline_) {
        g_warning("video: GStreamer's playbin is not installed");
        return;
    }
    gst_object_ref_sink(pipeline_);
    GstElement* sink = gdk_display_get_default() ? gst_element_factory_make("gtksink", nullptr) : nullptr;
    if (sink) g_object_get(sink, "widget", &widget_, nullptr);
    else sink = gst_element_factory_make("fakesink", nullptr);
    if (sink) g_object_set(pipeline_, "video-sink", sink, nullptr);

    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(std::filesystem::absolute(file).c_str(), nullptr, &error);
    if (uri) {
        g_object_set(pipeline_, "uri", uri, nullptr);
        g_free(uri);
    } else {
        g_warning("video: %s", error->message);
        g_error_free(error);
    }
    GstBus* bus = gst_element_get_bus(pipeline_);
    busWatch_ = gst_bus_add_watch(bus, &GstVideoPlayer::onBusMessage, this);
    gst_object_unref(bus);
    if (widget_)
        g_signal_connect_swapped(widget_, "hierarchy-changed", G_CALLBACK(+[](GstVideoPlayer* self) { self->applyState(); }), this);
}

GstVideoPlayer::~GstVideoPlayer() {
    if (busWatch_) g_source_remove(busWatch_);
    if (widget_) g_signal_handlers_disconnect_by_data(widget_, this);
    if (pipeline_) {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }
    if (widget_) g_object_unref(widget_);
}

void GstVideoPlayer::play() {
    playing_ = told_ = true;
    applyState();
}

void GstVideoPlayer::pause() {
    playing_ = false;
    told_ = true;
    applyState();
}

void GstVideoPlayer::applyState() {
    if (!pipeline_ || !told_) return;
    if (widget_ && !gtk_widget_is_toplevel(gtk_widget_get_toplevel(widget_))) return;
    gst_element_set_state(pipeline_, playing_ ? GST_STATE_PLAYING : GST_STATE_PAUSED);
}

void GstVideoPlayer::seekToZero() {
    // Playing on at the end, a flushing seek starts the file again without a change of state.
    if (pipeline_)
        gst_element_seek_simple(pipeline_, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0);
}

std::optional<platform::Duration> GstVideoPlayer::position() const {
    gint64 nanoseconds = 0;
    if (!pipeline_ || !gst_element_query_position(pipeline_, GST_FORMAT_TIME, &nanoseconds)) return std::nullopt;
    return std::chrono::duration_cast<platform::Duration>(std::chrono::nanoseconds(nanoseconds));
}

int GstVideoPlayer::onBusMessage(GstBus*, GstMessage* message, void* data) {
    auto* self = static_cast<GstVideoPlayer*>(data);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        // A copy: the handler may replace itself.
        if (auto handler = self->onEnd_) handler();
        break;
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        g_warning("video: %s", error ? error->message : "playback failed");
        if (error) g_error_free(error);
        break;
    }
    default: break;
    }
    return TRUE;
}

} // namespace quillory::gtk
