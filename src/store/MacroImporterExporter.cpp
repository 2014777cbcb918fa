#include "store/MacroImporterExporter.h"

#include "actions/ExecuteQuilloryMacroAction.h"
#include "actions/MacroReferenceCycle.h"
#include "store/PersistedData.h"
#include "store/UserSettings.h"

#include "core/Text.h"

#include <limits>
#include <unordered_map>
#include <utility>
#include <unordered_set>

namespace quillory {

namespace {

// Exports written before versions were recorded had the layout that step 37 starts from.
constexpr std::int64_t versionlessLayout = 36;

constexpr std::string_view exportFailureLine = "Error trying to export macros";

bool isArrayOfObjects(const json::Value* value) {
    if (value == nullptr || !value->is_array()) return false;
    for (const auto& item : value->get_array())
        if (!item.is_object()) return false;
    return true;
}

// An object whose "macros" are objects that each hold their steps as an array of objects.
bool hasMigratableShape(const json::Object& document) {
    const auto* macros = document.if_contains("macros");
    if (!isArrayOfObjects(macros)) return false;
    for (const auto& macro : macros->get_array())
        if (!isArrayOfObjects(macro.get_object().if_contains("actions"))) return false;
    return true;
}

std::optional<std::int64_t> integerVersion(const json::Object& document) {
    const auto* version = document.if_contains("schemaVersion");
    if (version == nullptr) return std::nullopt;
    // Past the signed range is still a version, and newer than ours, not a sign of a versionless file.
    if (version->is_uint64() && !std::in_range<std::int64_t>(version->get_uint64()))
        return std::numeric_limits<std::int64_t>::max();
    auto read = json::decode<std::int64_t>(*version);
    return read ? std::optional(*read) : std::nullopt;
}

ImportError fromMigration(const MigrationFailure& failure) {
    return std::visit([](const auto& error) { return ImportError{error}; }, failure);
}

void repointRunMacroSteps(const std::vector<std::shared_ptr<Macro>>& macros, const MacroImporterIDTracker& tracker) {
    for (const auto& macro : macros)
        for (const auto& step : macro->actions.get()) {
            auto* run = dynamic_cast<ExecuteQuilloryMacroAction*>(step.get());
            if (run == nullptr || !run->macroID()) continue;
            if (auto it = tracker.idMap.find(*run->macroID()); it != tracker.idMap.end()) run->setMacroID(it->second);
        }
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

} // namespace

std::string ImportError::description() const {
    return std::visit(
        [](const auto& error) -> std::string {
            using E = std::decay_t<decltype(error)>;
            if constexpr (std::is_same_v<E, SealedDataError>) return std::string(describe(error));
            else if constexpr (std::is_same_v<E, DecryptionError>) return "DecryptionError";
            else if constexpr (std::is_same_v<E, MissingSchemaDataError>) return "MissingSchemaDataError";
            else if constexpr (std::is_same_v<E, MigrationError>) return error.text;
            else return error.message();
        },
        reason);
}

std::vector<std::shared_ptr<Macro>> MacroImporterExporter::exportedMacros(const MacroList& chosen,
                                                                          const MacroList& storeMacros) {
    std::unordered_map<Uuid, std::shared_ptr<Macro>> byID;
    for (const auto& macro : storeMacros)
        if (macro) byID.try_emplace(macro->id(), macro);

    // The order is that of each chosen macro followed by `Store.referencedMacros` for it, first occurrences
    // only; walked without recursion and without repeats, since that list can grow exponentially and a long
    // chain of macros running each other must not exhaust the stack. A macro still waiting on the stack is a
    // sibling of the current one or of one of its ancestors, and so is not looked for below it.
    MacroList result;
    std::unordered_set<Uuid> seen;
    std::vector<std::shared_ptr<Macro>> pending;
    std::unordered_map<Uuid, std::size_t> pendingCount;
    auto visit = [&](const std::shared_ptr<Macro>& macro) {
        seen.insert(macro->id());
        result.push_back(macro);
        MacroList referenced;
        for (const auto& target : referencedMacroIDs(*macro)) {
            auto found = byID.find(target);
            if (found == byID.end() || seen.contains(found->first)) continue;
            if (auto waiting = pendingCount.find(found->first); waiting != pendingCount.end() && waiting->second > 0)
                continue;
            referenced.push_back(found->second);
        }
        for (auto it = referenced.rbegin(); it != referenced.rend(); ++it) {
            pending.push_back(*it);
            ++pendingCount[(*it)->id()];
        }
    };
    for (const auto& macro : chosen) {
        if (!macro || seen.contains(macro->id())) continue;
        visit(macro);
        while (!pending.empty()) {
            auto next = std::move(pending.back());
            pending.pop_back();
            --pendingCount[next->id()];
            if (!seen.contains(next->id())) visit(next);
        }
    }
    return result;
}

std::string ExportError::description() const {
    if (const auto* io = std::get_if<platform::IoError>(&reason)) return std::string(platform::description(*io));
    return "it could not be sealed: " + std::string(describe(std::get<SealedDataError>(reason)));
}

std::expected<void, ExportError> MacroImporterExporter::writeExportFile(const MacroList& macros,
                                                                        const platform::Path& url) {
    json::Array list;
    const CodingUserInfo userInfo{.isExportingMacro = false, .macroImporterIDTracker = nullptr};
    for (const auto& macro : macros)
        if (macro) list.push_back(macro->toJson(userInfo));
    json::Object document;
    document["macros"] = std::move(list);
    document["schemaVersion"] = currentSchemaVersion;
    const std::string text = json::serialize(document);

    auto sealed = services_.sealed.encrypt({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    if (!sealed) {
        logExportFailure(std::string(describe(sealed.error())));
        return std::unexpected(ExportError{sealed.error()});
    }
    if (auto written = services_.files.writeAtomically(url, *sealed); !written) {
        logExportFailure(std::string(platform::name(written.error())));
        return std::unexpected(ExportError{written.error()});
    }
    return {};
}

void MacroImporterExporter::logExportFailure(const std::string& description) {
    services_.log.log(exportFailureLine, false);
    services_.log.log(description, false);
    if (services_.sendCrashReport && services_.settings.isCrashReportingEnabled())
        services_.sendCrashReport(std::string(exportFailureLine) + ": " + description);
}

std::expected<MacroImporterExporter::MacroList, ImportError>
MacroImporterExporter::importMacros(std::span<const std::uint8_t> data) const {
    auto opened = services_.sealed.openSealedData(data);
    if (!opened) return std::unexpected(ImportError{opened.error()});
    auto parsed = json::parse(std::string_view(reinterpret_cast<const char*>(opened->data()), opened->size()));
    json::Object* document = parsed && parsed->is_object() ? &parsed->get_object() : nullptr;

    MacroImporterIDTracker tracker;
    auto finished = [&](MacroList macros) {
        repointRunMacroSteps(macros, tracker);
        return macros;
    };

    // The current layout, whatever version the file claims.
    if (document != nullptr && integerVersion(*document) && isArrayOfObjects(document->if_contains("macros"))) {
        if (auto macros = decodeMacros(document->at("macros").get_array(), tracker)) return finished(std::move(*macros));
    }
    // Each attempt starts with an empty map, so nothing from a failed one can be re-pointed to.
    tracker.idMap.clear();

    if (document != nullptr && document->contains("schemaVersion")) {
        if (auto version = integerVersion(*document)) {
            if (*version < 0 || *version > currentSchemaVersion || !hasMigratableShape(*document))
                return std::unexpected(ImportError{DecryptionError{}});
            auto macros = importOlderLayout(std::move(*document), *version, tracker);
            if (!macros) return std::unexpected(macros.error());
            return finished(std::move(*macros));
        }
    }

    if (document == nullptr || !hasMigratableShape(*document)) return std::unexpected(ImportError{DecryptionError{}});
    auto macros = importOlderLayout(std::move(*document), versionlessLayout, tracker);
    if (!macros) return std::unexpected(ImportError{DecryptionError{}});
    return finished(std::move(*macros));
}

std::expected<MacroImporterExporter::MacroList, std::string>
MacroImporterExporter::importFile(std::string_view file,
                                  const std::expected<platform::Bytes, platform::IoError>& bytes) const {
    const std::string named = text::repairUtf8(file);
    if (!bytes) return std::unexpected("Cannot read " + named + ": " + std::string(platform::description(bytes.error())));
    auto macros = importMacros(*bytes);
    if (macros) return std::move(*macros);
    // Without the key no file opens, and that is not the file's fault.
    if (macros.error().is<SealedDataError>() &&
        std::get<SealedDataError>(macros.error().reason) == SealedDataError::keyUnavailable)
        return std::unexpected("Cannot import " + named + ": " + macros.error().description());
    return std::unexpected(named + " is not a Quillory export file, or it is damaged");
}

std::expected<MacroImporterExporter::MacroList, ImportError>
MacroImporterExporter::decodeMacros(const json::Array& macros, MacroImporterIDTracker& tracker) const {
    const CodingUserInfo userInfo{.isExportingMacro = false, .macroImporterIDTracker = &tracker};
    MacroList decoded;
    decoded.reserve(macros.size());
    for (std::size_t i = 0; i < macros.size(); ++i) {
        auto macro = Macro::fromJson(macros[i], services_.registry, services_.context, userInfo);
        if (!macro) return std::unexpected(ImportError{macro.error().atIndex(i).inKey("macros")});
        decoded.push_back(std::move(*macro));
    }
    return decoded;
}

std::expected<MacroImporterExporter::MacroList, ImportError>
MacroImporterExporter::importOlderLayout(json::Object document, std::int64_t version,
                                         MacroImporterIDTracker& tracker) const {
    // A file that claims the current layout and still did not decode gets no migration.
    if (version == currentSchemaVersion) return decodeMacros(document.at("macros").get_array(), tracker);

    // The same steps the store file gets above its version, macro keys included, so that an old export keeps
    // its hotkey, repeat count and run logs instead of failing to decode or dropping them.
    json::Object migratable;
    migratable["schemaVersion"] = version;
    migratable["macros"] = std::move(document.at("macros"));
    auto migrated = migratePersistedData(std::move(migratable), services_.registry, services_.context);
    if (!migrated) return std::unexpected(fromMigration(migrated.error()));

    // Read once more through the tracker, which gives the fresh ids and records what they replace.
    json::Array current;
    for (const auto& macro : *migrated) current.push_back(macro->toJson());
    return decodeMacros(current, tracker);
}

std::string importIssuesMessage(const Localizer& localizer, std::int64_t importedCount,
                                const std::vector<std::shared_ptr<Macro>>& conflictingMacros,
                                const std::vector<AccessibilityApp>& missingApps) {
    std::string text;
    if (conflictingMacros.size() == 1) {
        text += Localizer::fill(localizer.text("%@ has a hotkey conflict\n\n", ""), conflictingMacros.front()->name.get());
    } else if (conflictingMacros.size() > 1) {
        std::vector<std::string> names;
        for (const auto& macro : conflictingMacros) names.push_back(macro->name.get());
        text += Localizer::fill(localizer.text("The following macros have hotkey conflicts: %@\n\n", ""), joined(names));
    }
    if (!missingApps.empty()) {
        const std::string macroWord = localizer.text("macro", "") + (importedCount == 1 ? "" : "s");
        if (missingApps.size() == 1) {
            text += Localizer::fill(localizer.text("The imported %@ requires %@, which you don't have installed\n\n", ""),
                                    macroWord, missingApps.front().localizedName);
        } else {
            std::vector<std::string> names;
            for (const auto& app : missingApps) names.push_back(app.localizedName);
            text += Localizer::fill(
                localizer.text("The imported %@ require the following apps that aren't installed: %@\n\n", ""),
                macroWord, joined(names));
        }
    }
    return text;
}

} // namespace quillory
