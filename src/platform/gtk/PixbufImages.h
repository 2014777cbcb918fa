#pragma once

#include "platform/Images.h"
#include "platform/gtk/IconLookup.h"

namespace quillory::gtk {

// Pictures through GdkPixbuf, SVG through librsvg, application icons through the icon theme's folders. Uses no
// widget and no display, so it serves any thread (the icon cache runs on background queues).
class PixbufImages final : public platform::Images {
public:
    // `iconTheme`: the desktop's icon theme name, read by the caller on the main thread; "hicolor" is always
    // searched after it.
    explicit PixbufImages(const platform::Bundle& bundle, std::string iconTheme = "hicolor")
        : bundle_(bundle), icons_(std::move(iconTheme)) {}

    std::optional<Image> decode(std::span<const std::uint8_t> bytes) override;
    std::optional<platform::Bytes> encodePng(const Image& image) override;
    std::optional<Image> named(std::string_view name) override;
    // A desktop entry gives its Icon; any other file the icon of its content type; a scalable icon is drawn
    // at `iconSize` pixels, any other at its own size.
    Image iconForFile(const platform::Path& path) override;
    std::optional<Image> renderSvg(const platform::Path& path) override;

    static constexpr int iconSize = 64;

private:
    std::optional<Image> loadIcon(const std::string& name);

    const platform::Bundle& bundle_;
    IconLookup icons_;
};

} // namespace quillory::gtk
