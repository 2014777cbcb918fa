#include "store/LegacyKeyNames.h"

#include <array>

namespace quillory {

namespace {

using K = KeyboardKey;

struct Label {
    std::string_view text;
    KeyboardKey key;
};

constexpr std::array<Label, 60> namedLabels{{
    {"=", K::equal}, {"-", K::minus}, {"]", K::rightBracket}, {"[", K::leftBracket}, {"'", K::quote},
    {";", K::semicolon}, {",", K::comma}, {"/", K::slash}, {".", K::period}, {"`", K::grave}, {"\\", K::backslash},
    {" ", K::space}, {"RETURN", K::returnKey}, {"TAB", K::tab}, {"BACKSPACE", K::deleteKey}, {"ESCAPE", K::escape},
    {"ENTER", K::keypadEnter}, {"NUM ENTER", K::keypadEnter}, {"NUM .", K::keypadDecimal}, {"*", K::keypadMultiply},
    {"+", K::keypadPlus}, {"CLEAR", K::keypadClear}, {"NUM /", K::keypadDivide}, {"NUM -", K::keypadMinus},
    {"NUM =", K::keypadEquals}, {"NUM 0", K::keypad0}, {"NUM 1", K::keypad1}, {"NUM 2", K::keypad2},
    {"NUM 3", K::keypad3}, {"NUM 4", K::keypad4}, {"NUM 5", K::keypad5}, {"NUM 6", K::keypad6},
    {"NUM 7", K::keypad7}, {"NUM 8", K::keypad8}, {"NUM 9", K::keypad9}, {"F1", K::f1}, {"F2", K::f2},
    {"F3", K::f3}, {"F4", K::f4}, {"F5", K::f5}, {"F6", K::f6}, {"F7", K::f7}, {"F8", K::f8}, {"F9", K::f9},
    {"F10", K::f10}, {"F11", K::f11}, {"F12", K::f12}, {"F13", K::f13}, {"F14", K::f14}, {"F15", K::f15},
    {"HELP", K::help}, {"HOME", K::home}, {"PGUP", K::pageUp}, {"DELETE", K::forwardDelete}, {"END", K::end},
    {"PGDN", K::pageDown}, {"LEFT", K::leftArrow}, {"RIGHT", K::rightArrow}, {"DOWN", K::downArrow},
    {"UP", K::upArrow},
}};

std::optional<KeyboardKey> legacyKey(std::string_view label) {
    // Single letters and digits are their own stored names.
    if (label.size() == 1 && ((label[0] >= 'a' && label[0] <= 'z') || (label[0] >= '0' && label[0] <= '9'))) {
        for (auto key : allKeyboardKeys())
            if (rawValue(key) == label) return key;
    }
    for (const auto& entry : namedLabels)
        if (entry.text == label) return entry.key;
    return std::nullopt;
}

} // namespace

std::string convertLegacyKeyName(std::string_view label) {
    return std::string(rawValue(legacyKey(label).value_or(K::a)));
}

std::optional<std::pair<KeyboardShortcutAction, Keystroke>> migrateLegacyGlobalKeyboardShortcuts(
    const json::Value& command, const json::Value& keystroke) {
    const auto* commandObject = command.if_object();
    if (!commandObject) return std::nullopt;
    for (const auto& member : *commandObject)
        if (!member.value().is_string()) return std::nullopt;
    const auto name = json::lenient<std::string>(*commandObject, "action");
    if (!name) return std::nullopt;
    std::optional<KeyboardShortcutAction> action;
    if (*name == "activateQuickLauncher") action = command::ActivateQuickLauncher{};
    else if (*name == "stopRecording") action = command::StopRecording{};
    else if (*name == "startRecordingToScratch") action = command::StartRecordingToScratch{};
    if (!action) return std::nullopt;

    const auto* keystrokeObject = keystroke.if_object();
    if (!keystrokeObject) return std::nullopt;
    const auto label = json::lenient<std::string>(*keystrokeObject, "key");
    const auto names = json::lenient<std::vector<std::string>>(*keystrokeObject, "modifiers");
    if (!label || !names) return std::nullopt;

    std::string keyName = convertLegacyKeyName(*label);
    if (keyName == " ") keyName = "space";
    const auto key = keyboardKeyFromRawValue(keyName);
    if (!key) return std::nullopt;

    ModifierSet modifiers;
    for (const auto& modifierName : *names)
        if (auto modifier = modifierFromRawValue(modifierName)) modifiers.insert(*modifier);
    return std::pair{*action, Keystroke{*key, modifiers}};
}

MigrationResult<json::Object> migrateMacroKeyboardShortcut(json::Object macro) {
    if (macro.empty()) return std::unexpected(MissingSchemaDataError{});
    if (auto* hotkey = macro.if_contains("keyboardShortcut"); hotkey && hotkey->is_object()) {
        if (auto* key = hotkey->get_object().if_contains("key"); key && key->is_string())
            *key = json::Value(convertLegacyKeyName(std::string_view(key->get_string())));
    }
    return migrateMacroActions(std::move(macro), 36);
}

} // namespace quillory
