#include "store/GalleryMacroInstaller.h"

#include "store/MacroImporterExporter.h"

#include <boost/url/parse.hpp>

#include <iterator>

namespace quillory {

namespace {

constexpr std::string_view failureLine = "Gallery download failed: ";
constexpr std::size_t maxIDLength = 128;

bool isIDCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

// A rejected id goes into the log only as printable characters, and not at any length.
std::string printable(std::string_view id) {
    std::string text;
    for (char c : id.substr(0, maxIDLength)) text += (c >= 0x20 && c < 0x7F) ? c : '?';
    return text;
}

platform::Url builtInBaseURL() {
    if (defaultRailsAppBaseURL.empty()) return {};
    return platform::Url(*boost::urls::parse_absolute_uri(defaultRailsAppBaseURL));
}

} // namespace

platform::Url railsAppBaseURL(const platform::Bundle& bundle) {
    const auto config = bundle.config();
    const auto* entry = config ? config->find(platform::configKey::railsAppBase) : nullptr;
    const auto* text = entry ? entry->get<std::string>() : nullptr;
    if (text == nullptr) return builtInBaseURL();
    auto parsed = boost::urls::parse_absolute_uri(*text);
    if (!parsed || parsed->scheme_id() != boost::urls::scheme::https || platform::checkRequestUrl(*parsed))
        return builtInBaseURL();
    return platform::Url(*parsed);
}

GalleryMacroInstaller::GalleryMacroInstaller(Services services)
    : services_(std::move(services)),
      galleryMacrosFolder_(services_.files.knownFolder(platform::KnownFolder::appCache) / "gallery-macros") {}

bool GalleryMacroInstaller::isValidGalleryMacroID(std::string_view id) {
    if (id.empty() || id.size() > maxIDLength || id.front() == '.') return false;
    for (char c : id)
        if (!isIDCharacter(c)) return false;
    return true;
}

std::expected<void, platform::IoError> GalleryMacroInstaller::ensureGalleryMacrosFolder() {
    if (services_.files.exists(galleryMacrosFolder_)) return {};
    return services_.files.createDirectories(galleryMacrosFolder_);
}

platform::Url appendingPathComponents(platform::Url url, std::initializer_list<std::string_view> components) {
    auto segments = url.segments();
    if (!segments.empty() && (*std::prev(segments.end())).empty()) segments.erase(std::prev(segments.end()));
    for (auto component : components) segments.push_back(component);
    return url;
}

platform::Url GalleryMacroInstaller::sourceURL(std::string_view id) const {
    platform::Url url = services_.railsAppBaseURL ? services_.railsAppBaseURL() : platform::Url();
    if (url.empty() || platform::checkRequestUrl(url)) url = builtInBaseURL();
    if (url.empty()) return url;
    return appendingPathComponents(std::move(url), {"gallery-macros", id});
}

void GalleryMacroInstaller::installGalleryMacro(std::string_view id) {
    if (!isValidGalleryMacroID(id)) {
        fail(printable(id), "invalid id", nullptr);
        return;
    }
    if (auto made = ensureGalleryMacrosFolder(); !made) {
        fail(id, platform::name(made.error()), nullptr);
        return;
    }
    auto source = sourceURL(id);
    if (source.empty()) {
        fail(id, "no web service", nullptr);
        return;
    }
    const platform::Path destination = galleryMacrosFolder_ / std::string(id);
    platform::HttpLimits limits;
    limits.maxBodyBytes = maxDownloadBytes;
    services_.http.download(
        source, destination,
        [this, alive = std::weak_ptr<bool>(alive_), id = std::string(id), destination](platform::DownloadResult result) {
            if (alive.expired()) return;
            finishDownload(id, destination, result);
        },
        limits);
}

void GalleryMacroInstaller::finishDownload(const std::string& id, const platform::Path& destination,
                                           const platform::DownloadResult& result) {
    if (result.error) return fail(id, platform::name(*result.error), &destination);
    if (result.status != 200) return fail(id, std::to_string(result.status), &destination);
    auto bytes = services_.files.read(destination);
    if (!bytes) return fail(id, platform::name(bytes.error()), &destination);
    if (bytes->size() > maxDownloadBytes) return fail(id, platform::name(platform::HttpError::bodyTooLarge), &destination);
    auto macros = services_.importer.importMacros(*bytes);
    if (!macros) return fail(id, macros.error().description(), &destination);
    services_.commands.send(KeyboardShortcutAction(command::ImportMacros{std::move(*macros)}));
    (void)services_.files.remove(destination);
}

void GalleryMacroInstaller::fail(std::string_view id, std::string_view reason, const platform::Path* destination) {
    if (destination != nullptr) (void)services_.files.remove(*destination);
    services_.log.log(std::string(failureLine) + std::string(id) + " " + std::string(reason), false);
}

} // namespace quillory
