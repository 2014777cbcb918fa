#include "app/OpenURLs.h"

#include "core/Text.h"
#include "core/Uuid.h"
#include "model/Macro.h"
#include "store/Logger.h"
#include "store/MacroImporterExporter.h"

#include <boost/url/parse.hpp>

#include <algorithm>
#include <optional>

namespace quillory {
namespace {

std::optional<boost::urls::url_view> parsed(const std::string& text) {
    auto url = boost::urls::parse_uri_reference(text);
    if (!url) return std::nullopt;
    return *url;
}

// The path's pieces between "/", empty ones dropped; none unless the path starts with "/".
std::vector<std::string> pathPieces(const std::string& path) {
    std::vector<std::string> pieces;
    if (!path.starts_with('/')) return pieces;
    std::size_t start = 1;
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        if (end > start) pieces.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

void importFiles(const std::vector<std::string>& urls, const OpenURLsServices& services) {
    std::vector<std::shared_ptr<Macro>> macros;
    for (const auto& text : urls) {
        const auto url = parsed(text);
        if (!url) continue;
        const auto bytes = services.files.read(platform::Path(std::string(url->path())));
        if (!bytes) continue;
        auto imported = services.importerExporter.importMacros(*bytes);
        if (!imported) continue;
        macros.insert(macros.end(), imported->begin(), imported->end());
    }
    services.showMainWindow();
    // Sent even with nothing imported: the import then adds and shows nothing.
    services.commands.send(command::ImportMacros{std::move(macros)});
}

void handleCommandURL(const std::string& text, const OpenURLsServices& services) {
    const auto url = parsed(text);
    if (!url || !url->has_authority() || url->host().empty()) return;
    const std::string host = url->host();
    const std::string path = url->path();
    if (host == "run-macro" || host == "run-shortcut") {
        const auto pieces = pathPieces(path);
        if (pieces.empty()) return;
        if (const auto id = Uuid::parse(text::trimmed(pieces.back()))) services.commands.send(command::RunMacro{*id});
    } else if (host == "run-macro-by-name") {
        const auto pieces = pathPieces(path);
        if (pieces.empty()) return;
        services.commands.send(command::RunMacroByName{pieces.back()});
    } else if (host == "add-macro" || host == "add-shortcut") {
        if (!path.starts_with('/')) return;
        services.installGalleryMacro(std::string_view(path).substr(1));
        services.showMainWindow();
    }
}

} // namespace

void openURLs(const std::vector<std::string>& urls, const OpenURLsServices& services) {
    std::string listed = "[";
    for (std::size_t i = 0; i < urls.size(); ++i) listed += (i ? ", " : "") + urls[i];
    services.logger.log("Opening URLs: " + listed + "]", true);

    std::vector<std::string> schemes;
    for (const auto& text : urls) {
        const auto url = parsed(text);
        if (!url || !url->has_scheme()) continue;
        std::string scheme = url->scheme();
        if (std::ranges::find(schemes, scheme) == schemes.end()) schemes.push_back(std::move(scheme));
    }
    if (schemes == std::vector<std::string>{"file"}) return importFiles(urls, services);
    if (!urls.empty()) handleCommandURL(urls.front(), services);
}

} // namespace quillory
