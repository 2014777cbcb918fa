#include "ui/main/MacroListRow.h"

#include "model/KeyboardKey.h"
#include "model/Localized.h"
#include "ui/main/HighlightedTextView.h"
#include "ui/main/KeystrokePillView.h"
#include "ui/main/MacroSearch.h"

#include <algorithm>

namespace quillory {

namespace {

constexpr const char* yellow = "yellow";
constexpr const char* underlineColor = "filterResultUnderlineColor";

platform::ViewNode textNode(std::string id, std::string text, platform::FontSpec font, platform::ColorName color,
                            const std::vector<std::string>& searchWords = {}) {
    // The search words picked out in yellow, underlined; without words, the plain text.
    auto node = HighlightedTextView(std::move(text), searchWords, yellow).render(std::move(id));
    node.attrs.font = std::move(font);
    node.attrs.foreground = std::move(color);
    node.attrs.lineLimit = 1;
    return node;
}

// A run the search matched is drawn yellow and underlined over its whole length.
void markMatched(platform::ViewNode& node, bool matched, std::size_t start, std::size_t length) {
    if (matched && length > 0) node.attrs.highlights.push_back({start, length, yellow, "", underlineColor});
}

} // namespace

std::vector<MacroListRow::Run> MacroListRow::modifiersText() const {
    std::vector<Run> runs;
    const auto& hotkey = macro->keyboardShortcut.get();
    if (!hotkey) return runs;
    auto modifiers = hotkey->modifiers;
    if (isFunctionKey(hotkey->key)) modifiers.erase(Modifier::fn);
    const auto words = searchWords(filterText);
    for (const auto modifier : sortedForDisplay(modifiers))
        runs.push_back({symbol(modifier), isNamedBySearchWords(modifier, words)});
    return runs;
}

MacroListRow::Run MacroListRow::keyText() const {
    const auto& hotkey = macro->keyboardShortcut.get();
    if (!hotkey) return {};
    const auto words = searchWords(filterText);
    return {keyDisplayText(hotkey->key), std::ranges::find(words, keySearchName(hotkey->key)) != words.end()};
}

std::optional<std::string> MacroListRow::scopeText() const {
    const auto& scope = macro->keyboardShortcutScope.get();
    if (!macro->keyboardShortcut.get() || scope.isGlobal()) return std::nullopt;
    return " " + scope.userVisibleDescription();
}

std::optional<HotkeyConflictType> MacroListRow::conflict() const {
    static const std::vector<std::shared_ptr<Macro>> none;
    return hotkeyConflict(*macro, globalShortcuts, storeMacros ? *storeMacros : none);
}

void MacroListRow::sendMacroCommand(KeyboardShortcutAction command) const {
    if (commands) commands->send(command);
}

platform::Menu MacroListRow::menuItems() const {
    const auto id = macro->id();
    // The menu outlives this value (it rides in the render's handler): it holds copies only.
    auto* bus = commands;
    const auto send = [bus](KeyboardShortcutAction command) {
        return [bus, command](const platform::MenuItem&) {
            if (bus) bus->send(command);
        };
    };
    platform::Menu menu;
    auto item = [](std::string itemId, std::string title, std::function<void(const platform::MenuItem&)> onSelect) {
        platform::MenuItem made;
        made.id = std::move(itemId);
        made.title = std::move(title);
        made.onSelect = std::move(onSelect);
        return made;
    };
    menu.items.push_back(item("copyMacroURL", localized("Copy Macro URL"), send(command::CopyMacroURI{id})));
    menu.items.push_back(item("duplicate", localized("Duplicate"), send(command::DuplicateMacro{id})));
    menu.items.push_back(item("export", localized("Export..."), send(command::ExportMacros{{id}})));
    platform::MenuItem separator;
    separator.separator = true;
    menu.items.push_back(std::move(separator));
    auto onDeleteCopy = onDelete;
    menu.items.push_back(item("delete", localized("Delete"), [onDeleteCopy](const platform::MenuItem&) {
        if (onDeleteCopy) onDeleteCopy();
    }));
    return menu;
}

platform::ViewNode MacroListRow::render() const {
    const auto& hotkey = macro->keyboardShortcut.get();
    const auto words = searchWords(filterText);

    platform::ViewNode content;
    content.kind = platform::ViewKind::vstack;
    content.attrs.alignment = platform::Alignment::leading;
    content.attrs.spacing = 4;
    content.attrs.padding = {0, 12, 0, 6};
    content.attrs.frame.maxWidth = platform::Frame::infinity;

    auto name = textNode("macroRowName", macro->name.get(), {"Helvetica Neue Medium", 14},
                         isSelected ? "brightText" : "primaryText", words);
    content.children.push_back(std::move(name));

    if (hotkey) {
        const platform::ColorName lineColor = isSelected ? "primaryText" : "secondaryText";
        platform::ViewNode line;
        line.kind = platform::ViewKind::hstack;
        line.id = "macroRowHotkey";
        line.attrs.spacing = 0;
        if (auto found = conflict()) {
            auto sign = textNode("macroRowConflict", "⚠️", {"Helvetica Neue", 12}, "");
            sign.attrs.tooltip = found->message();
            line.children.push_back(std::move(sign));
        }
        std::string symbols;
        std::vector<std::pair<std::size_t, std::size_t>> matchedRuns;
        for (const auto& run : modifiersText()) {
            if (run.matched) matchedRuns.emplace_back(symbols.size(), run.text.size());
            symbols += run.text;
        }
        auto modifiers = textNode("macroRowModifiers", symbols, {"SF Pro Text", 14}, lineColor);
        for (const auto& [start, length] : matchedRuns) markMatched(modifiers, true, start, length);
        line.children.push_back(std::move(modifiers));

        const auto key = keyText();
        auto keyNode = textNode("macroRowKey", key.text, {"SF Pro Text", 14}, lineColor);
        keyNode.attrs.frame.minWidth = 10;
        markMatched(keyNode, key.matched, 0, key.text.size());
        line.children.push_back(std::move(keyNode));

        if (auto scope = scopeText()) {
            auto scopeNode = textNode("macroRowScope", *scope, {"Helvetica Neue Medium", 14}, "tertiaryText", words);
            line.children.push_back(std::move(scopeNode));
        }
        content.children.push_back(std::move(line));
    }

    platform::ViewNode row;
    row.kind = platform::ViewKind::zstack;
    row.id = "macroRow";
    row.attrs.background = isSelected ? "selectedBackground" : "secondaryBackground";
    row.attrs.cornerRadius = 4;
    row.attrs.frame.maxWidth = platform::Frame::infinity;
    row.attrs.frame.height = hotkey ? heightWithHotkey : heightWithoutHotkey;
    row.children.push_back(std::move(content));
    auto menu = menuItems();
    auto* shownBy = menus;
    auto shownIn = view;
    // The menu opens where the right click was, against the row pressed.
    row.on.secondaryTap = [shownBy, shownIn, menu](const platform::TapEvent& at) {
        if (shownBy) shownBy->popUpContextMenu(menu, at.event, at.view.nodeId ? at.view : shownIn);
    };
    return row;
}

} // namespace quillory
