#include "store/SchemaMigration.h"

#include "store/LegacyKeyNames.h"
#include "store/PersistedData.h"

#include <initializer_list>
#include <limits>

namespace quillory {

namespace {

MigrationFailure missing() { return MissingSchemaDataError{}; }

bool tagIn(std::string_view tag, std::initializer_list<std::string_view> tags) {
    for (auto candidate : tags)
        if (candidate == tag) return true;
    return false;
}

json::Array integers(std::initializer_list<std::int64_t> values) {
    json::Array out;
    for (auto v : values) out.emplace_back(v);
    return out;
}

void clearHandleFingerprint(json::Object& handle) {
    handle["pageAreaPortion"] = 0;
    handle["uniqueClasses"] = json::Array{};
}

// The change one step makes to a step object `a` tagged `tag`.
MigrationResult<void> applyStepRule(int step, std::string_view tag, json::Object& wrapper, json::Object& a) {
    switch (step) {
    case 2:
        if (tag == "systemAttributeIdentifiedClick") {
            a["clickNumberState"] = 1;
            a["buttonNumber"] = 0;
        }
        break;
    case 5:
        if (tag == "systemClick") a["didActivateApp"] = false;
        break;
    case 6:
        if (tagIn(tag, {"browserKeystroke", "browserTypedText", "browserClick"})) {
            const auto* wait = a.if_contains("shouldWaitForLoad");
            if (wait == nullptr || !wait->is_bool()) return std::unexpected(missing());
            a["numPageLoadsToWaitFor"] = wait->get_bool() ? 1 : 0;
        }
        break;
    case 7:
        if (tag == "browserTypedText") a["shouldUseFixtureData"] = false;
        break;
    case 9:
        if (tagIn(tag, {"browserKeystroke", "browserTypedText", "browserClick"})) a["pageLoadWaitTime"] = 200;
        break;
    case 12:
        if (tag == "browserClick") a["offsetLocation"] = integers({1, 1});
        break;
    case 14:
        if (tag == "browserClick") a["buttonNumber"] = 0;
        break;
    case 15:
        if (tag == "keystroke") wrapper["actionType"] = "systemKeystroke";
        break;
    case 16:
        if (tag == "browserClick") a["clickNumberState"] = 1;
        break;
    case 17:
        if (tagIn(tag, {"browserClick", "systemClick"})) {
            a["numPrefixItemsToSkip"] = 0;
            a["numSuffixItemsToSkip"] = 0;
        }
        break;
    case 18:
        if (tagIn(tag, {"browserClick", "browserKeystroke", "browserTypedText"})) {
            if (auto* handle = a.if_contains("handle"); handle && handle->is_object()) {
                clearHandleFingerprint(handle->get_object());
                if (auto* node = handle->get_object().if_contains("identifyingNodeHandle"); node && node->is_object())
                    clearHandleFingerprint(node->get_object());
            }
        }
        break;
    case 27:
        if (tag == "systemClick") a["relativeCoordinateBaseCorner"] = "topLeft";
        break;
    case 28:
        if (tag == "browserClick") {
            a["windowRelativeLocation"] = integers({0, 0});
            a["screenRelativeLocation"] = integers({0, 0});
        }
        break;
    case 31:
        a["shouldAutomaticallyLaunchApp"] = false;
        break;
    case 32:
        if (tag == "browserClick") a["windowSize"] = integers({0, 0});
        break;
    case 33:
        if (tag == "chromeNewTabNavigation") {
            const auto* url = a.if_contains("url");
            a["urlString"] = url ? *url : json::Value(nullptr);
        }
        break;
    case 34:
        if (tag == "menuBarItemSelect") a["clickTargetStrategy"] = "exactMatch";
        break;
    case 35:
        if (tag == "menuItemClick") a["buttonNumber"] = 0;
        break;
    case 36:
        if (tagIn(tag, {"systemKeystroke", "browserKeystroke"})) {
            const auto* key = a.if_contains("key");
            const std::string_view label = key && key->is_string() ? std::string_view(key->get_string()) : "a";
            a["key"] = convertLegacyKeyName(label);
        }
        break;
    case 37:
        if (tag == "menuItemClick") {
            a["clickNumberState"] = 1;
            a["activeModifiers"] = json::Array{};
            a["heldModifiers"] = json::Array{};
        }
        break;
    case 38:
        if (tag == "chromeNewTabNavigation") wrapper["actionType"] = "newTabNavigation";
        break;
    case 39:
        if (tagIn(tag, {"browserClick", "browserKeystroke", "browserTypedText", "browserMenuItemClick"}))
            a["originatingBrowser"] = "chrome";
        break;
    case 41:
        if (tag == "menuBarItemSelect") a["activeModifiers"] = json::Array{};
        break;
    default: break;
    }
    return {};
}

bool isArrayOfObjects(const json::Value& value) {
    if (!value.is_array()) return false;
    for (const auto& item : value.get_array())
        if (!item.is_object()) return false;
    return true;
}

MigrationResult<void> migrateActionInPlace(json::Object& wrapper, int step) {
    auto* inner = wrapper.if_contains("action");
    if (wrapper.empty() || inner == nullptr || !inner->is_object())
        return std::unexpected(MigrationError{std::string(codableActionNotFound)});
    const auto* tagValue = wrapper.if_contains("actionType");
    // Copied: step 15 and step 38 retag the wrapper while the rule still reads the old tag.
    const std::string tag = tagValue && tagValue->is_string() ? std::string(tagValue->get_string()) : std::string();
    json::Object& a = inner->get_object();
    if (auto applied = applyStepRule(step, tag, wrapper, a); !applied) return applied;
    // Every step reaches nested steps: a nested step that missed one (the launch flag, a key label) would make
    // the whole document unreadable.
    if (auto* nested = a.if_contains("nestedActions"); nested && isArrayOfObjects(*nested))
        for (auto& item : nested->get_array())
            if (auto done = migrateActionInPlace(item.get_object(), step); !done) return done;
    return {};
}

MigrationResult<void> migrateMacroActionsInPlace(json::Object& macro, int step) {
    auto* actions = macro.if_contains("actions");
    if (macro.empty() || actions == nullptr || !isArrayOfObjects(*actions)) return std::unexpected(missing());
    for (auto& item : actions->get_array())
        if (auto done = migrateActionInPlace(item.get_object(), step); !done) return done;
    return {};
}

enum class DocumentStep { none, perStep, repeatCount, startedRecordingAt, runLogs, keyboardShortcut };

DocumentStep documentStep(int step) {
    switch (step) {
    case 2: case 5: case 6: case 7: case 9: case 12: case 14: case 15: case 16: case 17: case 18: case 27: case 28:
    case 31: case 32: case 33: case 34: case 35: case 37: case 38: case 39: case 40: case 41:
        return DocumentStep::perStep;
    case 11: return DocumentStep::repeatCount;
    case 19: return DocumentStep::startedRecordingAt;
    case 26: return DocumentStep::runLogs;
    case 36: return DocumentStep::keyboardShortcut;
    default: return DocumentStep::none;
    }
}

// 2020-05-28 22:56:58 UTC, in seconds since 2001-01-01.
constexpr std::int64_t defaultStartedRecordingAt = 612399418;

} // namespace

std::string describe(const MigrationFailure& failure) {
    struct Visitor {
        std::string operator()(const MissingSchemaDataError&) const { return "MissingSchemaDataError"; }
        std::string operator()(const MigrationError& error) const { return error.text; }
        std::string operator()(const json::JsonError& error) const { return error.message(); }
    };
    return std::visit(Visitor{}, failure);
}

MigrationResult<json::Object> addFixtureIDMapIfMissing(json::Object document) {
    if (document.empty()) return std::unexpected(missing());
    const auto* version = document.if_contains("schemaVersion");
    if (version == nullptr || !(version->is_int64() || version->is_uint64())) return std::unexpected(missing());
    if (version->is_uint64() || version->get_int64() >= 8) return document;
    document["actionIDToLastFixtureIDMap"] = json::Array{};
    return document;
}

MigrationResult<std::vector<std::shared_ptr<Macro>>> migratePersistedData(json::Object document,
                                                                          const ActionRegistry& registry,
                                                                          MacroContext context) {
    const auto* versionValue = document.if_contains("schemaVersion");
    auto* macrosValue = document.if_contains("macros");
    if (document.empty() || versionValue == nullptr || !(versionValue->is_int64() || versionValue->is_uint64()) ||
        macrosValue == nullptr || !isArrayOfObjects(*macrosValue))
        return std::unexpected(missing());
    // A version beyond what int64 holds is newer than ours: no step applies.
    const std::int64_t version =
        versionValue->is_int64() ? versionValue->get_int64() : std::numeric_limits<std::int64_t>::max();
    if (version == currentSchemaVersion) return std::unexpected(MigrationError{std::string(migrationNecessary)});

    json::Array& macros = macrosValue->get_array();
    // A newer document gets no step; compared first, so that the largest stored version cannot overflow.
    const std::int64_t firstStep =
        version > currentSchemaVersion ? currentSchemaVersion + 1 : std::max<std::int64_t>(version + 1, 0);
    for (std::int64_t n = firstStep; n <= currentSchemaVersion; ++n) {
        const int step = static_cast<int>(n);
        const DocumentStep kind = documentStep(step);
        if (kind == DocumentStep::none) continue;
        for (auto& item : macros) {
            auto& macro = item.get_object();
            MigrationResult<void> done;
            switch (kind) {
            case DocumentStep::perStep: done = migrateMacroActionsInPlace(macro, step); break;
            case DocumentStep::repeatCount: macro["repeatCount"] = 1; break;
            case DocumentStep::startedRecordingAt: macro["startedRecordingAt"] = defaultStartedRecordingAt; break;
            case DocumentStep::runLogs: macro["runLogs"] = json::Array{}; break;
            case DocumentStep::keyboardShortcut: {
                auto migrated = migrateMacroKeyboardShortcut(std::move(macro));
                if (!migrated) return std::unexpected(migrated.error());
                macro = std::move(*migrated);
                break;
            }
            case DocumentStep::none: break;
            }
            if (!done) return std::unexpected(done.error());
        }
    }

    std::vector<std::shared_ptr<Macro>> decoded;
    decoded.reserve(macros.size());
    for (std::size_t i = 0; i < macros.size(); ++i) {
        auto macro = Macro::fromJson(macros[i], registry, context);
        if (!macro) return std::unexpected(macro.error().atIndex(i).inKey("macros"));
        decoded.push_back(std::move(*macro));
    }
    return decoded;
}

MigrationResult<json::Object> migrateMacroActions(json::Object macro, int step) {
    if (auto done = migrateMacroActionsInPlace(macro, step); !done) return std::unexpected(done.error());
    return macro;
}

MigrationResult<json::Object> migrateAction(json::Object wrapper, int step) {
    if (auto done = migrateActionInPlace(wrapper, step); !done) return std::unexpected(done.error());
    return wrapper;
}

} // namespace quillory
