#include "platform/gtk/PixbufImages.h"

#include "platform/x11/DesktopEntries.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <librsvg/rsvg.h>

#include <cmath>

namespace quillory::gtk {
namespace {

// Larger pictures are refused rather than drawn or decoded.
constexpr double maxSide = 16384;
constexpr double maxPixels = double(1 << 26);

// Called once a loader knows the picture's size, before it allocates the pixels: a size of zero stops it, so a
// small file that claims a huge picture costs nothing.
void refuseHugePictures(GdkPixbufLoader* loader, int width, int height, gpointer refused) {
    if (width > maxSide || height > maxSide || double(width) * double(height) > maxPixels) {
        *static_cast<bool*>(refused) = true;
        gdk_pixbuf_loader_set_size(loader, 0, 0);
    }
}

Image imageOf(GdkPixbuf* pixbuf) {
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB) return {};
    const auto width = static_cast<std::size_t>(gdk_pixbuf_get_width(pixbuf));
    const auto height = static_cast<std::size_t>(gdk_pixbuf_get_height(pixbuf));
    const auto channels = static_cast<std::size_t>(gdk_pixbuf_get_n_channels(pixbuf));
    const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    std::vector<std::uint8_t> rgba(width * height * 4);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const guint8* p = pixels + y * stride + x * channels;
            std::uint8_t* q = &rgba[(y * width + x) * 4];
            q[0] = p[0];
            q[1] = p[1];
            q[2] = p[2];
            q[3] = channels == 4 ? p[3] : 255;
        }
    return Image(width, height, std::move(rgba));
}

// Cairo keeps premultiplied pixels in native-endian words (0xAARRGGBB).
Image imageOf(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const auto width = static_cast<std::size_t>(cairo_image_surface_get_width(surface));
    const auto height = static_cast<std::size_t>(cairo_image_surface_get_height(surface));
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    Image image(width, height);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const auto word = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
            const std::uint32_t a = word >> 24;
            auto channel = [&](int shift) {
                const std::uint32_t c = (word >> shift) & 0xff;
                return static_cast<std::uint8_t>(a == 0 ? 0 : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
            };
            image.setPixel(x, y, {channel(16), channel(8), channel(0), static_cast<std::uint8_t>(a)});
        }
    return image;
}

// An SVG drawn into `width` × `height` pixels, its view box fitted to them.
std::optional<Image> drawSvg(RsvgHandle* handle, double width, double height) {
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0 || width > maxSide || height > maxSide)
        return std::nullopt;
    const int w = static_cast<int>(std::ceil(width)), h = static_cast<int>(std::ceil(height));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    std::optional<Image> out;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_t* cr = cairo_create(surface);
        const RsvgRectangle viewport{0, 0, width, height};
        if (rsvg_handle_render_document(handle, cr, &viewport, nullptr)) out = imageOf(surface);
        cairo_destroy(cr);
    }
    cairo_surface_destroy(surface);
    return out;
}

RsvgHandle* openSvg(const platform::Path& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    RsvgHandle* handle = rsvg_handle_new_from_gfile_sync(file, RSVG_HANDLE_FLAGS_NONE, nullptr, nullptr);
    g_object_unref(file);
    return handle;
}

// The size the SVG gives itself: its width and height, else its view box.
std::optional<std::pair<double, double>> intrinsicSize(RsvgHandle* handle) {
    double width = 0, height = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) return std::pair{width, height};
    gboolean hasViewBox = FALSE;
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, nullptr, nullptr, nullptr, nullptr, &hasViewBox, &viewBox);
    if (hasViewBox) return std::pair{viewBox.width, viewBox.height};
    return std::nullopt;
}

// An SVG file drawn into a square of `square` pixels, else at its own size.
std::optional<Image> svgPicture(const platform::Path& path, std::optional<int> square) {
    RsvgHandle* handle = openSvg(path);
    if (!handle) return std::nullopt;
    std::optional<Image> out;
    if (square) out = drawSvg(handle, *square, *square);
    else if (auto size = intrinsicSize(handle)) out = drawSvg(handle, size->first, size->second);
    g_object_unref(handle);
    return out;
}

std::optional<Image> loadPicture(const platform::Path& path, std::optional<int> svgSize) {
    if (path.extension() == ".svg") return svgPicture(path, svgSize);
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    if (!pixbuf) return std::nullopt;
    Image image = imageOf(pixbuf);
    g_object_unref(pixbuf);
    if (image.empty()) return std::nullopt;
    return image;
}

// What a file with no icon of its own shows.
Image genericIcon() { return Image::filled(PixbufImages::iconSize, PixbufImages::iconSize, {160, 160, 160, 255}); }

} // namespace

std::optional<Image> PixbufImages::decode(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    bool refused = false;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(refuseHugePictures), &refused);
    const bool written = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr);
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    std::optional<Image> out;
    if (written && closed && !refused)
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
            if (Image image = imageOf(pixbuf); !image.empty()) out = std::move(image);
    g_object_unref(loader);
    return out;
}

std::optional<platform::Bytes> PixbufImages::encodePng(const Image& image) {
    if (image.empty() || image.width() > std::size_t(maxSide) || image.height() > std::size_t(maxSide)) return std::nullopt;
    GBytes* pixels = g_bytes_new(image.rgba().data(), image.rgba().size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width()),
                                                  static_cast<int>(image.height()), static_cast<int>(image.width() * 4));
    g_bytes_unref(pixels);
    gchar* buffer = nullptr;
    gsize size = 0;
    std::optional<platform::Bytes> out;
    if (gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr))
        out = platform::Bytes(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return out;
}

std::optional<Image> PixbufImages::named(std::string_view name) {
    auto file = platform::namedImageFile(bundle_, name);
    if (!file) return std::nullopt;
    return loadPicture(*file, std::nullopt);
}

std::optional<Image> PixbufImages::loadIcon(const std::string& name) {
    auto file = icons_.find(name, iconSize);
    if (!file) return std::nullopt;
    return loadPicture(*file, iconSize);
}

Image PixbufImages::iconForFile(const platform::Path& path) {
    if (path.extension() == ".desktop") {
        if (auto name = x11::DesktopEntries::iconOfFile(path))
            if (auto icon = loadIcon(*name)) return *icon;
        if (auto icon = loadIcon("application-x-executable")) return *icon;
        return genericIcon();
    }
    gboolean uncertain = FALSE;
    gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, &uncertain);
    std::optional<Image> found;
    if (GIcon* icon = g_content_type_get_icon(type)) {
        if (G_IS_THEMED_ICON(icon))
            for (const gchar* const* name = g_themed_icon_get_names(G_THEMED_ICON(icon)); name && *name && !found; ++name)
                found = loadIcon(*name);
        g_object_unref(icon);
    }
    g_free(type);
    return found ? *found : genericIcon();
}

std::optional<Image> PixbufImages::renderSvg(const platform::Path& path) { return svgPicture(path, std::nullopt); }

} // namespace quillory::gtk
