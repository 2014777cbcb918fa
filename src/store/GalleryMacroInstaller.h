#pragma once

#include "core/Subject.h"
#include "input/KeyboardShortcutAction.h"
#include "model/LogSink.h"
#include "platform/Bundle.h"
#include "platform/FileSystem.h"
#include "platform/HttpClient.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace quillory {

class MacroImporterExporter;

// The web service's built-in address, used whenever the configured one may not be requested. Linux has no
// maker's web service: it is empty, and an empty address is never requested.
inline constexpr std::string_view defaultRailsAppBaseURL = "";

// The web service's base address, read at every call: Config.plist's "RailsAppBase" when it is an https
// address, otherwise the built-in one (empty: no web service).
platform::Url railsAppBaseURL(const platform::Bundle& bundle);
// The address with the path components added after its last one ("https://x/api/" + "a" gives "https://x/api/a").
platform::Url appendingPathComponents(platform::Url url, std::initializer_list<std::string_view> components);

// Installs a ready-made macro of the web service's gallery: downloads its export file, imports it and hands the
// macros to the main window as one `importMacros` command. Main thread only.
class GalleryMacroInstaller {
public:
    static constexpr std::uint64_t maxDownloadBytes = 4 * 1024 * 1024;

    struct Services {
        platform::FileSystem& files;
        platform::HttpClient& http;
        const MacroImporterExporter& importer;
        LogSink& log;
        // The command bus.
        Subject<KeyboardShortcutAction>& commands;
        // The configured base address of the web service; none or empty: the built-in one.
        std::function<platform::Url()> railsAppBaseURL = {};
    };

    explicit GalleryMacroInstaller(Services services);

    // Returns at once; the download, the import and the command follow on the main queue. Every failure is
    // logged as "Gallery download failed: <id> <status or error>" and leaves no download behind.
    void installGalleryMacro(std::string_view id);
    // Creates the folder and its parents unless something is already there.
    std::expected<void, platform::IoError> ensureGalleryMacrosFolder();
    const platform::Path& galleryMacrosFolder() const { return galleryMacrosFolder_; }

    // Usable as one file name of our choosing: 1 to 128 of A-Z, a-z, 0-9, "-", "_" and ".", not starting with ".".
    static bool isValidGalleryMacroID(std::string_view id);
    // The base address (only https, or plain http to this machine), then "gallery-macros", then the id; empty
    // when there is no web service to ask.
    platform::Url sourceURL(std::string_view id) const;

private:
    void finishDownload(const std::string& id, const platform::Path& destination,
                        const platform::DownloadResult& result);
    void fail(std::string_view id, std::string_view reason, const platform::Path* destination);

    Services services_;
    platform::Path galleryMacrosFolder_;
    // Downloads that complete after the installer is gone do nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace quillory
