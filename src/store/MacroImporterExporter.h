#pragma once

#include "core/Json.h"
#include "core/Localizer.h"
#include "model/AccessibilityApp.h"
#include "model/LogSink.h"
#include "model/Macro.h"
#include "platform/FileSystem.h"
#include "store/SchemaMigration.h"
#include "store/SealedData.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillory {

class ActionRegistry;
class UserSettings;

inline constexpr std::string_view exportFileExtension = ".quillory";

// Why an export file did not import: it did not open, it held no export document, or its migration or the
// decoding of its macros failed.
struct ImportError {
    std::variant<SealedDataError, DecryptionError, MissingSchemaDataError, MigrationError, json::JsonError> reason;

    template <class E> bool is() const { return std::holds_alternative<E>(reason); }
    std::string description() const;
};

// Why an export file was not written: its text could not be sealed, or the file not written.
struct ExportError {
    std::variant<SealedDataError, platform::IoError> reason;

    // What the user reads after "Couldn't export macros to <file>: ".
    std::string description() const;
};

// Export files: the sealed JSON text {"macros": [...], "schemaVersion": 41}.
class MacroImporterExporter {
public:
    struct Services {
        platform::FileSystem& files;
        const SealedData& sealed;
        LogSink& log;
        const ActionRegistry& registry;
        // Imported macros are made in this context.
        MacroContext context;
        // Read when an export fails.
        const UserSettings& settings;
        // Only called when the user allowed crash reporting.
        std::function<void(const std::string&)> sendCrashReport = {};
    };

    explicit MacroImporterExporter(Services services) : services_(std::move(services)) {}

    // What an export of `chosen` holds: each chosen macro followed by the macros it runs, directly or through
    // others, looked up in `storeMacros`; every id once, at its first place, depth first.
    static std::vector<std::shared_ptr<Macro>> exportedMacros(const std::vector<std::shared_ptr<Macro>>& chosen,
                                                              const std::vector<std::shared_ptr<Macro>>& storeMacros);

    // Macros keep their ids in the file, so references between them stay valid there. Readers never see a
    // half-written file: on failure the old file is untouched and the reason is logged and given.
    std::expected<void, ExportError> writeExportFile(const std::vector<std::shared_ptr<Macro>>& macros, const platform::Path& url);

    // New macros, not yet in the store, each with a fresh id; run-another-macro steps that named a macro of the
    // same file name its new copy, others keep their reference. Older layouts are migrated first.
    std::expected<std::vector<std::shared_ptr<Macro>>, ImportError> importMacros(std::span<const std::uint8_t> data) const;

    // The macros of the export file `file` whose reading gave `bytes`, or what the user reads when it does not
    // import: why it could not be read, or that it is no export. Both name the file as valid text.
    std::expected<std::vector<std::shared_ptr<Macro>>, std::string>
    importFile(std::string_view file, const std::expected<platform::Bytes, platform::IoError>& bytes) const;

private:
    using MacroList = std::vector<std::shared_ptr<Macro>>;

    std::expected<MacroList, ImportError> decodeMacros(const json::Array& macros, MacroImporterIDTracker& tracker) const;
    std::expected<MacroList, ImportError> importOlderLayout(json::Object document, std::int64_t version,
                                                            MacroImporterIDTracker& tracker) const;
    void logExportFailure(const std::string& description);

    Services services_;
};

// The summary shown after an import; empty when there is nothing to report.
std::string importIssuesMessage(const Localizer& localizer, std::int64_t importedCount,
                                const std::vector<std::shared_ptr<Macro>>& conflictingMacros,
                                const std::vector<AccessibilityApp>& missingApps);

} // namespace quillory
