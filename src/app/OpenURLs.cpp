#include "app/OpenURLs.h"

#include "core/Text.h"
#include "core/Uuid.h"
#include "model/Macro.h"
#include "store/Logger.h"
#include "store/MacroImporterExporter.h"

#include <boost/url/parse.hpp>

#include <algorithm>
#include <memory>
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

// A link as the user reads it in a notice: valid text, and short enough for one.
std::string shownLink(const std::string& url) { return text::clipped(text::repairUtf8(url), 200, 199); }

void refuseLink(const std::string& url, const OpenURLsServices& services) {
    services.notice({.messageText = "Quillory can't open this link",
                     .informativeText = "\"" + shownLink(url) + "\" is not a Quillory link, or it is damaged.",
                     .buttons = {"OK"}});
}

struct ReadFile {
    platform::Path path;
    std::expected<platform::Bytes, platform::IoError> bytes = std::unexpected(platform::IoError::notFound);
};

void importFiles(const std::vector<std::string>& urls, const OpenURLsServices& services) {
    auto files = std::make_shared<std::vector<ReadFile>>();
    for (const auto& text : urls)
        if (const auto url = parsed(text)) files->push_back({platform::Path(std::string(url->path()))});
    services.reads.post([files, services] {
        for (auto& file : *files) file.bytes = services.files.read(file.path);
        services.mainQueue.post([files, services] {
            std::vector<std::shared_ptr<Macro>> macros;
            std::vector<std::string> refusals;
            for (auto& file : *files) {
                auto imported = services.importerExporter.importFile(file.path.string(), file.bytes);
                // Each file's bytes go once its macros are made.
                if (file.bytes) platform::Bytes().swap(*file.bytes);
                if (!imported) {
                    refusals.push_back(imported.error());
                    continue;
                }
                macros.insert(macros.end(), imported->begin(), imported->end());
            }
            services.showMainWindow();
            // Sent even with nothing imported: the import then adds and shows nothing.
            services.commands.send(command::ImportMacros{std::move(macros)});
            if (refusals.empty()) return;
            std::string said;
            for (const auto& refusal : refusals) said += (said.empty() ? "" : "\n") + refusal + ".";
            services.notice({.messageText = refusals.size() == 1 ? "Quillory can't import this file"
                                                                 : "Quillory can't import these files",
                             .informativeText = said,
                             .buttons = {"OK"}});
        });
    });
}

void handleCommandURL(const std::string& text, const OpenURLsServices& services) {
    const auto url = parsed(text);
    if (!url || !url->has_authority() || url->host().empty()) return refuseLink(text, services);
    const std::string host = url->host();
    // Decoded from percent escapes, the path may hold any bytes at all; from here on it is text.
    const std::string path = text::repairUtf8(url->path());
    if (host == "run-macro" || host == "run-shortcut") {
        const auto pieces = pathPieces(path);
        const auto id = pieces.empty() ? std::nullopt : Uuid::parse(text::trimmed(pieces.back()));
        if (!id) return refuseLink(text, services);
        services.commands.send(command::RunMacro{*id});
    } else if (host == "run-macro-by-name") {
        const auto pieces = pathPieces(path);
        if (pieces.empty()) return refuseLink(text, services);
        services.commands.send(command::RunMacroByName{pieces.back()});
    } else if (host == "add-macro" || host == "add-shortcut") {
        if (!path.starts_with('/')) return refuseLink(text, services);
        services.installGalleryMacro(std::string_view(path).substr(1));
        services.showMainWindow();
    } else {
        refuseLink(text, services);
    }
}

} // namespace

void openURLs(const std::vector<std::string>& urls, const OpenURLsServices& services) {
    std::string listed = "[";
    for (std::size_t i = 0; i < urls.size(); ++i) listed += (i ? ", " : "") + text::repairUtf8(urls[i]);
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
