#include "app/AppIconCache.h"

#include "model/AccessibilityApp.h"
#include "model/AccessibilityAppWorkspace.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace quillory {

using platform::Path;

namespace {

constexpr std::string_view listingLine = "Listing app icon cache directory contents";
constexpr std::string_view copyIconLine =
    "AppIconCache#copyIconForApp NSWorkspace.shared.urlForApplication(withBundleIdentifier:) ";
constexpr std::string_view finderBundleID = "com.apple.finder";
// A download in progress has a name whose key is no domain, so no lookup ever takes it for the icon.
constexpr std::string_view downloadPrefix = ".download-";
constexpr std::array pictureExtensions{"ico", "png", "gif", "jpg", "jpeg", "webp", "bmp", "svg"};

std::string lowered(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// A refused name goes into the log only as printable characters, and not at any length.
std::string printable(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, 255)) out += (c >= 0x20 && c < 0x7F) ? c : '?';
    return out;
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<platform::Bytes> dataURLContents(std::string_view url, std::uint64_t limit) {
    if (!url.starts_with("data:")) return std::nullopt;
    const auto comma = url.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto meta = url.substr(5, comma - 5);
    const auto payload = url.substr(comma + 1);
    platform::Bytes bytes;
    if (meta.ends_with(";base64")) {
        if (payload.size() / 4 * 3 > limit + 3) return std::nullopt;
        std::uint32_t buffer = 0;
        int bits = 0;
        for (char c : payload) {
            if (c == '=' || c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
            const int value = base64Value(c);
            if (value < 0) return std::nullopt;
            buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                bytes.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
            }
        }
    } else {
        for (std::size_t i = 0; i < payload.size(); ++i) {
            if (payload[i] == '%') {
                if (i + 2 >= payload.size()) return std::nullopt;
                const int high = hexValue(payload[i + 1]), low = hexValue(payload[i + 2]);
                if (high < 0 || low < 0) return std::nullopt;
                bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
                i += 2;
            } else {
                bytes.push_back(static_cast<std::uint8_t>(payload[i]));
            }
            if (bytes.size() > limit) return std::nullopt;
        }
    }
    if (bytes.size() > limit) return std::nullopt;
    return bytes;
}

AppIconCache::AppIconCache(Services services)
    : services_(std::move(services)),
      baseFolder_(services_.files.knownFolder(platform::KnownFolder::appCache) / "app-icons"),
      appsFolder_(baseFolder_ / "apps"), websitesFolder_(baseFolder_ / "websites"),
      iconExceptionBundleIDs_{"com.apple.dock", AccessibilityApp::menuBar().bundleIdentifier,
                              AccessibilityApp::appleMenuBar(services_.ownBundleIdentifier).bundleIdentifier} {}

bool AppIconCache::isUsableBundleID(std::string_view id) {
    if (id.empty() || id.size() > 255 || id.front() == '.' || id.find("..") != std::string_view::npos) return false;
    return std::ranges::all_of(id, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    });
}

std::optional<std::string> AppIconCache::usableDomain(std::string_view domain) {
    auto host = lowered(domain);
    if (host.empty() || host.size() > 253) return std::nullopt;
    std::size_t start = 0;
    while (true) {
        const auto end = std::min(host.find('.', start), host.size());
        const auto label = std::string_view(host).substr(start, end - start);
        if (label.empty() || label.size() > 63) return std::nullopt;
        if (!std::ranges::all_of(label, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }))
            return std::nullopt;
        if (end == host.size()) break;
        start = end + 1;
    }
    return host;
}

std::string AppIconCache::faviconExtension(const platform::Url& faviconURL) {
    const std::string path = faviconURL.path();
    const auto name = std::string_view(path).substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return "img";
    const auto extension = lowered(name.substr(dot + 1));
    if (std::ranges::find(pictureExtensions, extension) == pictureExtensions.end()) return "img";
    return extension;
}

std::string_view AppIconCache::keyOf(std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    return dot == std::string_view::npos ? fileName : fileName.substr(0, dot);
}

void AppIconCache::createFolders() {
    // A folder that cannot be made leaves the cache empty: lookups answer none and writes fail quietly.
    for (const auto* folder : {&baseFolder_, &appsFolder_, &websitesFolder_})
        if (!services_.files.exists(*folder)) (void)services_.files.createDirectories(*folder);
}

void AppIconCache::start() {
    refreshRunningAppIcons();
    if (services_.applications)
        subscriberStorage += services_.applications->runningAppsChanged().subscribe([this] { refreshRunningAppIcons(); });
}

void AppIconCache::refreshRunningAppIcons() {
    if (!services_.applications) return;
    for (const auto& app : services_.applications->runningApps()) cacheIcon(app.bundleIdentifier);
}

void AppIconCache::cacheIcon(std::string bundleID) {
    if (std::ranges::find(iconExceptionBundleIDs_, bundleID) != iconExceptionBundleIDs_.end())
        bundleID = finderBundleID;
    if (!isUsableBundleID(bundleID)) {
        services_.log.log("AppIconCache refused the bundle identifier " + printable(bundleID), false);
        return;
    }
    services_.dispatcher.globalQueue(Priority::background).post([this, bundleID] { copyIconForApp(bundleID); });
}

void AppIconCache::copyIconForApp(const std::string& bundleID) {
    if (const auto cached = iconFileURL(bundleID, false); cached && isFresh(*cached)) return;
    // The workspace answers on the main queue only; the picture work goes back to the background.
    services_.dispatcher.mainQueue().post([this, bundleID] {
        services_.log.log(std::string(copyIconLine) + bundleID, false);
        const auto application = services_.workspace.urlForApplication(bundleID);
        if (!application) return;
        services_.dispatcher.globalQueue(Priority::background).post([this, bundleID, application = *application] {
            storeAppIcon(bundleID, application);
        });
    });
}

void AppIconCache::storeAppIcon(const std::string& bundleID, const Path& application) {
    const auto icon = services_.images.iconForFile(application).resized(iconSide, iconSide);
    if (!icon) return;
    (void)storePng(appsFolder_, bundleID, *icon);
    announce(bundleID);
}

std::optional<Path> AppIconCache::iconFileURL(std::string_view bundleID, bool cacheIfMissing) {
    std::string id(bundleID);
    if (std::ranges::find(iconExceptionBundleIDs_, id) != iconExceptionBundleIDs_.end()) id = finderBundleID;
    if (!isUsableBundleID(id)) {
        services_.log.log("AppIconCache refused the bundle identifier " + printable(id), false);
        return std::nullopt;
    }
    auto found = lookUp(appsFolder_, id);
    if (!found && cacheIfMissing) cacheIcon(id);
    return found;
}

std::optional<Image> AppIconCache::favicon(std::string_view domain) {
    const auto host = usableDomain(domain);
    if (!host) {
        services_.log.log("AppIconCache refused the domain " + printable(domain), false);
        return std::nullopt;
    }
    const auto file = lookUp(websitesFolder_, *host);
    if (!file) return std::nullopt;
    const auto bytes = services_.files.read(*file);
    if (!bytes) return std::nullopt;
    return services_.images.decode(*bytes);
}

void AppIconCache::cacheFavicon(std::string_view domain, const platform::Url& faviconURL) {
    const auto host = usableDomain(domain);
    if (!host) {
        services_.log.log("AppIconCache refused the domain " + printable(domain), false);
        return;
    }
    if (const auto cached = lookUp(websitesFolder_, *host); cached && isFresh(*cached)) return;
    const std::string_view address = faviconURL.buffer();
    if (address.empty()) return;
    if (address.starts_with("data:image")) {
        const auto bytes = dataURLContents(address, maxFaviconBytes);
        if (!bytes) return;
        const auto image = services_.images.decode(*bytes);
        if (!image) return;
        (void)storePng(websitesFolder_, *host, *image);
        return;
    }
    if (faviconURL.scheme_id() != boost::urls::scheme::https && faviconURL.scheme_id() != boost::urls::scheme::http)
        return;
    const auto extension = faviconExtension(faviconURL);
    const Path download = websitesFolder_ / (std::string(downloadPrefix) + *host + "." + extension);
    platform::HttpLimits limits;
    limits.maxBodyBytes = maxFaviconBytes;
    services_.http.download(
        faviconURL, download,
        [this, domain = *host, extension, download](platform::DownloadResult result) {
            finishFaviconDownload(domain, extension, download, result);
        },
        limits);
}

void AppIconCache::finishFaviconDownload(const std::string& domain, const std::string& extension,
                                         const Path& download, const platform::DownloadResult& result) {
    // Only a whole picture replaces the one cached: an error page or a cut-off body leaves the earlier file.
    if (result.error || result.status != 200 || result.bodyBytes > maxFaviconBytes) {
        (void)services_.files.remove(download);
        return;
    }
    services_.dispatcher.globalQueue(Priority::background).post([this, domain, extension, download] {
        bool stored = false;
        if (extension == "svg") {
            // Rendered upright already, so there is nothing to mirror.
            const auto image = services_.images.renderSvg(download);
            (void)services_.files.remove(download);
            if (!image) return;
            stored = storePng(websitesFolder_, domain, *image);
        } else {
            const auto bytes = services_.files.read(download);
            (void)services_.files.remove(download);
            if (!bytes || bytes->size() > maxFaviconBytes) return;
            stored = store(websitesFolder_, domain, domain + "." + extension, *bytes);
        }
        if (stored) announce(domain);
    });
}

std::optional<Path> AppIconCache::lookUp(const Path& folder, std::string_view key) {
    services_.log.log(listingLine, false);
    const auto names = services_.files.list(folder);
    if (!names) return std::nullopt;
    for (const auto& name : *names)
        if (keyOf(name) == key) return folder / name;
    return std::nullopt;
}

bool AppIconCache::isFresh(const Path& file) const {
    const auto modified = services_.files.modificationTime(file);
    return modified && *modified > services_.dispatcher.clock().wallNow() - freshness;
}

bool AppIconCache::store(const Path& folder, std::string_view key, const std::string& fileName,
                         std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(storeMutex_);
    if (!services_.files.writeAtomically(folder / fileName, bytes)) return false;
    if (const auto names = services_.files.list(folder))
        for (const auto& name : *names)
            if (name != fileName && keyOf(name) == key) (void)services_.files.remove(folder / name);
    return true;
}

bool AppIconCache::storePng(const Path& folder, std::string_view key, const Image& image) {
    const auto png = services_.images.encodePng(image);
    if (!png) return false;
    return store(folder, key, std::string(key) + ".png", *png);
}

void AppIconCache::announce(std::string key) {
    services_.dispatcher.mainQueue().post([this, key = std::move(key)] { iconAvailableSubject.send(key); });
}

} // namespace quillory
