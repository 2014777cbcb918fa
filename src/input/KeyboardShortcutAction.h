#pragma once

#include "core/Json.h"
#include "core/Uuid.h"
#include "model/Keystroke.h"

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillory {

class Macro;

// The payloads of the user commands, one struct per case.
namespace command {

struct ShowRepeatMacroPrompt { Uuid macroID; friend auto operator<=>(const ShowRepeatMacroPrompt&, const ShowRepeatMacroPrompt&) = default; };
struct RepeatMacro {
    Uuid macroID;
    std::int64_t repeatCount = 1;
    friend auto operator<=>(const RepeatMacro&, const RepeatMacro&) = default;
};
struct RunMacro { Uuid macroID; friend auto operator<=>(const RunMacro&, const RunMacro&) = default; };
struct RunMacroByName { std::string macroName; friend auto operator<=>(const RunMacroByName&, const RunMacroByName&) = default; };
struct CopyMacroURI { Uuid macroID; friend auto operator<=>(const CopyMacroURI&, const CopyMacroURI&) = default; };
struct DuplicateMacro { Uuid macroID; friend auto operator<=>(const DuplicateMacro&, const DuplicateMacro&) = default; };
struct ExportMacros { std::vector<Uuid> macroIDs; friend auto operator<=>(const ExportMacros&, const ExportMacros&) = default; };
// Macros compare by their ids, in order.
struct ImportMacros {
    std::vector<std::shared_ptr<Macro>> macros;
    std::vector<Uuid> macroIDs() const;
    friend bool operator==(const ImportMacros& a, const ImportMacros& b) { return a.macroIDs() == b.macroIDs(); }
    friend std::strong_ordering operator<=>(const ImportMacros& a, const ImportMacros& b) { return a.macroIDs() <=> b.macroIDs(); }
};
struct StartElementClickRecorder { Uuid actionID; friend auto operator<=>(const StartElementClickRecorder&, const StartElementClickRecorder&) = default; };

#define QUILLORY_PLAIN_COMMAND(Name) \
    struct Name { friend auto operator<=>(const Name&, const Name&) = default; };
QUILLORY_PLAIN_COMMAND(CreateNew)
QUILLORY_PLAIN_COMMAND(StartRecording)
QUILLORY_PLAIN_COMMAND(StartRecordingToScratch)
QUILLORY_PLAIN_COMMAND(StopRecording)
QUILLORY_PLAIN_COMMAND(StopRecordingOrStartRecordingToScratch)
QUILLORY_PLAIN_COMMAND(Run)
QUILLORY_PLAIN_COMMAND(RunLastRecordedMacro)
QUILLORY_PLAIN_COMMAND(RepeatLastRecordedMacro)
QUILLORY_PLAIN_COMMAND(Abort)
QUILLORY_PLAIN_COMMAND(ActivateQuickLauncher)
QUILLORY_PLAIN_COMMAND(Delete)
QUILLORY_PLAIN_COMMAND(AppWillResignActive)
QUILLORY_PLAIN_COMMAND(ShowFilterMacrosField)
QUILLORY_PLAIN_COMMAND(SelectNextMacro)
QUILLORY_PLAIN_COMMAND(SelectPreviousMacro)
QUILLORY_PLAIN_COMMAND(SelectAnotherMacro)
QUILLORY_PLAIN_COMMAND(MoveMacroUp)
QUILLORY_PLAIN_COMMAND(MoveMacroDown)
#undef QUILLORY_PLAIN_COMMAND

} // namespace command

// Reads and writes the macros carried by `importMacros`; the macro model supplies them.
struct MacroCoding {
    std::function<json::Result<std::shared_ptr<Macro>>(const json::Value&)> read;
    std::function<json::Value(const Macro&)> write;
};

// Every user command. Case order is fixed: it decides which global command wins a shared hotkey.
class KeyboardShortcutAction {
public:
    using Value = std::variant<command::ShowRepeatMacroPrompt, command::RepeatMacro, command::RunMacro,
                               command::RunMacroByName, command::CopyMacroURI, command::DuplicateMacro,
                               command::ExportMacros, command::ImportMacros, command::StartElementClickRecorder,
                               command::CreateNew, command::StartRecording, command::StartRecordingToScratch,
                               command::StopRecording, command::StopRecordingOrStartRecordingToScratch, command::Run,
                               command::RunLastRecordedMacro, command::RepeatLastRecordedMacro, command::Abort,
                               command::ActivateQuickLauncher, command::Delete, command::AppWillResignActive,
                               command::ShowFilterMacrosField, command::SelectNextMacro, command::SelectPreviousMacro,
                               command::SelectAnotherMacro, command::MoveMacroUp, command::MoveMacroDown>;

    static constexpr std::size_t caseCount = std::variant_size_v<Value>;

    template <class Case>
        requires std::is_constructible_v<Value, Case&&>
    KeyboardShortcutAction(Case&& payload) : value_(std::forward<Case>(payload)) {}

    const Value& value() const { return value_; }
    template <class Case> bool is() const { return std::holds_alternative<Case>(value_); }
    template <class Case> const Case* get() const { return std::get_if<Case>(&value_); }

    // The case name, as written under "action".
    std::string_view name() const;
    // The case names in case order.
    static std::string_view caseName(std::size_t caseIndex);

    // `coding` is needed only for `importMacros`; without it that case fails to encode its macros (they are
    // written as an empty list) and fails to decode.
    json::Value toJson(const MacroCoding* coding = nullptr) const;
    static json::Result<KeyboardShortcutAction> fromJson(const json::Value& value, const MacroCoding* coding = nullptr);

    // The commands that can carry a global hotkey, in the order the preferences list them.
    static const std::vector<KeyboardShortcutAction>& globalCommands();
    // Only the four commands of the default table have one.
    std::optional<Keystroke> defaultGlobalKeyboardShortcut() const;
    static std::map<KeyboardShortcutAction, Keystroke> defaultGlobalKeyboardShortcuts();

    friend bool operator==(const KeyboardShortcutAction&, const KeyboardShortcutAction&) = default;
    // Case order first, then the payload.
    friend auto operator<=>(const KeyboardShortcutAction&, const KeyboardShortcutAction&) = default;

    std::size_t hash() const;

private:
    Value value_;
};

// The global hotkey table; iterates in case order.
using GlobalKeyboardShortcuts = std::map<KeyboardShortcutAction, Keystroke>;

} // namespace quillory

template <> struct std::hash<quillory::KeyboardShortcutAction> {
    std::size_t operator()(const quillory::KeyboardShortcutAction& action) const noexcept { return action.hash(); }
};
