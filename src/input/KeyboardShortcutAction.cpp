#include "input/KeyboardShortcutAction.h"

#include "model/Macro.h"

#include <array>

namespace quillory {

namespace {

using namespace command;

constexpr std::array<std::string_view, KeyboardShortcutAction::caseCount> caseNames{
    "showRepeatMacroPrompt", "repeatMacro", "runMacro", "runMacroByName", "copyMacroURI", "duplicateMacro",
    "exportMacros", "importMacros", "startElementClickRecorder", "createNew", "startRecording",
    "startRecordingToScratch", "stopRecording", "stopRecordingOrStartRecordingToScratch", "run",
    "runLastRecordedMacro", "repeatLastRecordedMacro", "abort", "activateQuickLauncher", "delete",
    "appWillResignActive", "showFilterMacrosField", "selectNextMacro", "selectPreviousMacro", "selectAnotherMacro",
    "moveMacroUp", "moveMacroDown"};

Uuid idOf(const std::shared_ptr<Macro>& macro) { return macro ? macro->id() : Uuid{}; }

// The plain case whose variant index is I, default-constructed.
template <std::size_t I = 0>
std::optional<KeyboardShortcutAction> plainCase(std::size_t index) {
    if constexpr (I == KeyboardShortcutAction::caseCount) {
        return std::nullopt;
    } else {
        using Case = std::variant_alternative_t<I, KeyboardShortcutAction::Value>;
        if (index == I) {
            if constexpr (std::is_empty_v<Case>) return KeyboardShortcutAction{Case{}};
            else return std::nullopt;
        }
        return plainCase<I + 1>(index);
    }
}

json::Result<std::vector<std::shared_ptr<Macro>>> readMacros(const json::Value& value, const MacroCoding* coding) {
    if (!coding || !coding->read) return std::unexpected(json::invalid("macros cannot be read here"));
    return json::decodeArray(value, coding->read);
}

} // namespace

std::vector<Uuid> ImportMacros::macroIDs() const {
    std::vector<Uuid> ids;
    ids.reserve(macros.size());
    for (const auto& macro : macros) ids.push_back(idOf(macro));
    return ids;
}

std::string_view KeyboardShortcutAction::caseName(std::size_t caseIndex) {
    return caseIndex < caseNames.size() ? caseNames[caseIndex] : std::string_view{};
}

std::string_view KeyboardShortcutAction::name() const { return caseNames[value_.index()]; }

json::Value KeyboardShortcutAction::toJson(const MacroCoding* coding) const {
    json::ObjectWriter out;
    out.add("action", name());
    std::visit(
        [&](const auto& payload) {
            using Case = std::decay_t<decltype(payload)>;
            if constexpr (requires { payload.macroID; }) out.add("macroID", payload.macroID);
            if constexpr (requires { payload.macroName; }) out.add("macroName", payload.macroName);
            if constexpr (requires { payload.actionID; }) out.add("actionID", payload.actionID);
            if constexpr (requires { payload.repeatCount; }) out.add("repeatCount", payload.repeatCount);
            if constexpr (std::is_same_v<Case, ExportMacros>) out.add("macroIDs", payload.macroIDs);
            if constexpr (std::is_same_v<Case, ImportMacros>) {
                json::Array macros;
                if (coding && coding->write)
                    for (const auto& macro : payload.macros)
                        if (macro) macros.push_back(coding->write(*macro));
                out.addValue("macros", json::Value(std::move(macros)));
            }
        },
        value_);
    return out.value();
}

json::Result<KeyboardShortcutAction> KeyboardShortcutAction::fromJson(const json::Value& value,
                                                                       const MacroCoding* coding) {
    json::ObjectReader in(value);
    const auto action = in.required<std::string>("action");
    if (!in.ok()) return std::unexpected(*in.error());

    std::size_t index = caseNames.size();
    for (std::size_t i = 0; i < caseNames.size(); ++i)
        if (caseNames[i] == action) index = i;
    if (index == caseNames.size())
        return std::unexpected(json::JsonError{"action", "Unrecognized action type: " + action});

    auto build = [&](auto payload) { return in.finish([&] { return KeyboardShortcutAction{std::move(payload)}; }); };
    switch (index) {
    case 0: { auto id = in.required<Uuid>("macroID"); return build(ShowRepeatMacroPrompt{id}); }
    case 1: {
        auto id = in.required<Uuid>("macroID");
        auto count = in.required<std::int64_t>("repeatCount");
        return build(RepeatMacro{id, count});
    }
    case 2: { auto id = in.required<Uuid>("macroID"); return build(RunMacro{id}); }
    case 3: { auto name = in.required<std::string>("macroName"); return build(RunMacroByName{name}); }
    case 4: { auto id = in.required<Uuid>("macroID"); return build(CopyMacroURI{id}); }
    case 5: { auto id = in.required<Uuid>("macroID"); return build(DuplicateMacro{id}); }
    case 6: { auto ids = in.required<std::vector<Uuid>>("macroIDs"); return build(ExportMacros{ids}); }
    case 7: {
        auto macros = in.required("macros", [&](const json::Value& v) { return readMacros(v, coding); });
        return build(ImportMacros{std::move(macros)});
    }
    case 8: { auto id = in.required<Uuid>("actionID"); return build(StartElementClickRecorder{id}); }
    default: return *plainCase(index);
    }
}

const std::vector<KeyboardShortcutAction>& KeyboardShortcutAction::globalCommands() {
    static const std::vector<KeyboardShortcutAction> commands{StartRecordingToScratch{}, StopRecording{},
                                                              ActivateQuickLauncher{}, RunLastRecordedMacro{},
                                                              RepeatLastRecordedMacro{}};
    return commands;
}

std::optional<Keystroke> KeyboardShortcutAction::defaultGlobalKeyboardShortcut() const {
    using enum Modifier;
    if (is<ActivateQuickLauncher>()) return Keystroke{KeyboardKey::space, {command, alt}};
    if (is<StartRecordingToScratch>()) return Keystroke{KeyboardKey::r, {command, alt}};
    if (is<RunLastRecordedMacro>()) return Keystroke{KeyboardKey::returnKey, {command, shift}};
    if (is<RepeatLastRecordedMacro>()) return Keystroke{KeyboardKey::returnKey, {command, shift, alt}};
    return std::nullopt;
}

GlobalKeyboardShortcuts KeyboardShortcutAction::defaultGlobalKeyboardShortcuts() {
    GlobalKeyboardShortcuts table;
    for (const KeyboardShortcutAction& action :
         {KeyboardShortcutAction{ActivateQuickLauncher{}}, KeyboardShortcutAction{StartRecordingToScratch{}},
          KeyboardShortcutAction{RunLastRecordedMacro{}}, KeyboardShortcutAction{RepeatLastRecordedMacro{}}})
        table.emplace(action, *action.defaultGlobalKeyboardShortcut());
    return table;
}

std::size_t KeyboardShortcutAction::hash() const {
    std::size_t seed = std::hash<std::string_view>{}(name());
    auto mix = [&seed](std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    std::visit(
        [&](const auto& payload) {
            using Case = std::decay_t<decltype(payload)>;
            if constexpr (requires { payload.macroID; }) mix(payload.macroID.hash());
            if constexpr (requires { payload.macroName; }) mix(std::hash<std::string>{}(payload.macroName));
            if constexpr (requires { payload.actionID; }) mix(payload.actionID.hash());
            if constexpr (requires { payload.repeatCount; }) mix(std::hash<std::int64_t>{}(payload.repeatCount));
            if constexpr (std::is_same_v<Case, ExportMacros>)
                for (const auto& id : payload.macroIDs) mix(id.hash());
            if constexpr (std::is_same_v<Case, ImportMacros>)
                for (const auto& id : payload.macroIDs()) mix(id.hash());
        },
        value_);
    return seed;
}

} // namespace quillory
