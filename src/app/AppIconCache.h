#pragma once

#include "core/Image.h"
#include "core/Queue.h"
#include "core/Subject.h"
#include "core/Subscription.h"
#include "core/SubscriptionSet.h"
#include "model/LogSink.h"
#include "platform/FileSystem.h"
#include "platform/HttpClient.h"
#include "platform/Images.h"
#include "platform/Workspace.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class AccessibilityAppWorkspace;

// Small copies of application icons (by bundle identifier) and website favicons (by domain), as files in the
// per-user cache folder "app-icons", for the editor page to show. The folders are the whole state. Names made
// from outside text are checked to be one file name of their folder; anything else reads and writes nothing.
class AppIconCache {
public:
    static constexpr auto freshness = std::chrono::seconds(86400);
    static constexpr std::uint64_t maxFaviconBytes = 1024 * 1024;
    static constexpr int iconSide = 64;

    struct Services {
        platform::FileSystem& files;
        // Main queue only: asked on the main queue.
        platform::Workspace& workspace;
        // Thread-safe: used on background queues.
        platform::Images& images;
        platform::HttpClient& http;
        Dispatcher& dispatcher;
        LogSink& log;
        // The running applications, for `start`.
        AccessibilityAppWorkspace* applications = nullptr;
        // The program's own identifier, from which the Apple menu's stand-in identifier is made.
        std::string ownBundleIdentifier = "com.quillory.Quillory";
    };

    explicit AppIconCache(Services services);
    AppIconCache(const AppIconCache&) = delete;
    AppIconCache& operator=(const AppIconCache&) = delete;

    // The identifier or domain whose file was just written, on the main queue.
    Subject<std::string> iconAvailableSubject;
    SubscriptionSet subscriberStorage;

    const platform::Path& baseFolder() const { return baseFolder_; }
    const platform::Path& appsFolder() const { return appsFolder_; }
    const platform::Path& websitesFolder() const { return websitesFolder_; }
    // The Dock, the menu bar and the Apple menu show the file manager's icon.
    const std::vector<std::string>& iconExceptionBundleIDs() const { return iconExceptionBundleIDs_; }

    void createFolders();
    // Caches every running application's icon now and whenever the running applications change.
    void start();
    void refreshRunningAppIcons();
    // Returns at once; the icon is copied in the background.
    void cacheIcon(std::string bundleID);
    // The cached icon's file; on a miss, with `cacheIfMissing`, caching starts for a later call.
    std::optional<platform::Path> iconFileURL(std::string_view bundleID, bool cacheIfMissing);
    // Never downloads.
    std::optional<Image> favicon(std::string_view domain);
    // Unless a fresh one is cached: a data URL is stored before this returns, anything else is downloaded.
    void cacheFavicon(std::string_view domain, const platform::Url& faviconURL);

    // The name checks: a bundle identifier of A-Z, a-z, 0-9, "." and "-" (1 to 255, no "..", no leading dot);
    // a domain, lower-cased, of dot-separated labels of a-z, 0-9 and "-" (1 to 63 each, 253 in all).
    static bool isUsableBundleID(std::string_view id);
    static std::optional<std::string> usableDomain(std::string_view domain);
    // A favicon file's extension: the address's own, lower-cased, when it is a picture's; else "img".
    static std::string faviconExtension(const platform::Url& faviconURL);
    // The name up to its last dot; a name without one is its own key.
    static std::string_view keyOf(std::string_view fileName);

private:
    void copyIconForApp(const std::string& bundleID);
    void storeAppIcon(const std::string& bundleID, const platform::Path& application);
    void finishFaviconDownload(const std::string& domain, const std::string& extension, const platform::Path& download,
                               const platform::DownloadResult& result);
    std::optional<platform::Path> lookUp(const platform::Path& folder, std::string_view key);
    bool isFresh(const platform::Path& file) const;
    // Written under a temporary name and renamed over the key's file; the key's other files are then removed.
    bool store(const platform::Path& folder, std::string_view key, const std::string& fileName,
               std::span<const std::uint8_t> bytes);
    bool storePng(const platform::Path& folder, std::string_view key, const Image& image);
    void announce(std::string key);

    Services services_;
    // Two writers of one key (a start and a change of the running applications at once) take turns, so that
    // neither removes the other's new file as a twin of its own.
    std::mutex storeMutex_;
    platform::Path baseFolder_, appsFolder_, websitesFolder_;
    std::vector<std::string> iconExceptionBundleIDs_;
};

// The bytes a "data:" address carries (base64 or percent-encoded); none when it is not one, or holds more than
// `limit` bytes.
std::optional<platform::Bytes> dataURLContents(std::string_view url, std::uint64_t limit);

} // namespace quillory
