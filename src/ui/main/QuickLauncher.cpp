#include "ui/main/QuickLauncher.h"

#include "store/Store.h"
#include "ui/main/KeystrokePillView.h"
#include "ui/main/MacroSearch.h"

#include <algorithm>

namespace quillory {

namespace {

std::shared_ptr<Macro> macroOf(const platform::QuickOpenItem& item) {
    if (const auto* macro = std::any_cast<std::shared_ptr<Macro>>(&item)) return *macro;
    return nullptr;
}

bool hasPrefixWord(const Macro& macro, const std::vector<std::string>& queryWords) {
    const auto nameWords = searchWords(macro.name.get());
    return std::ranges::any_of(nameWords, [&](const std::string& name) {
        return std::ranges::any_of(queryWords, [&](const std::string& word) { return name.starts_with(word); });
    });
}

platform::ViewNode label(std::string text, double size) {
    platform::ViewNode node;
    node.kind = platform::ViewKind::text;
    node.attrs.text = std::move(text);
    node.attrs.font = platform::FontSpec{"", size};
    node.attrs.lineLimit = 1;
    return node;
}

} // namespace

platform::QuickOpenOptions QuickLauncher::options(std::string placeholder) {
    platform::QuickOpenOptions options;
    options.placeholder = std::move(placeholder);
    options.contentInsets = {10, 20, 0, 20};
    options.resultCount = resultCount;
    options.width = 500;
    options.rowHeight = 56;
    options.searchFieldHeight = 44;
    return options;
}

bool QuickLauncher::nameMatches(const Macro& macro, const std::vector<std::string>& queryWords) {
    if (queryWords.empty()) return true;
    const auto nameWords = searchWords(macro.name.get());
    return std::ranges::all_of(queryWords, [&](const std::string& word) {
        return std::ranges::any_of(nameWords, [&](const std::string& name) { return name.find(word) != std::string::npos; });
    });
}

bool QuickLauncher::prefixRanksFirst(const Macro& a, const Macro& b, const std::vector<std::string>& queryWords) {
    return hasPrefixWord(a, queryWords) && !hasPrefixWord(b, queryWords);
}

std::vector<std::shared_ptr<Macro>> QuickLauncher::matchingMacros(const std::vector<std::shared_ptr<Macro>>& macros,
                                                                  std::string_view query) {
    std::vector<std::shared_ptr<Macro>> kept;
    if (query.empty()) {
        for (const auto& macro : macros)
            if (macro && !macro->runLogs().empty()) kept.push_back(macro);
        std::ranges::stable_sort(kept, [](const auto& a, const auto& b) {
            return a->runLogs().back().startedAt > b->runLogs().back().startedAt;
        });
    } else {
        const auto words = searchWords(query);
        for (const auto& macro : macros)
            if (macro && nameMatches(*macro, words)) kept.push_back(macro);
        std::ranges::stable_sort(kept, [&](const auto& a, const auto& b) { return prefixRanksFirst(*a, *b, words); });
    }
    if (kept.size() > resultCount) kept.resize(resultCount);
    return kept;
}

std::optional<std::string> QuickLauncher::subtitle(const Macro& macro) {
    const auto& hotkey = macro.keyboardShortcut.get();
    if (!hotkey) return std::nullopt;
    const auto& scope = macro.keyboardShortcutScope.get();
    return displayText(*hotkey) + " " + (scope.isGlobal() ? std::string() : scope.userVisibleDescription());
}

std::vector<platform::QuickOpenItem> QuickLauncher::matches(std::string_view query) {
    std::vector<platform::QuickOpenItem> items;
    for (auto& macro : matchingMacros(services_.store.macros.get(), query)) items.emplace_back(std::move(macro));
    return items;
}

std::optional<platform::ViewNode> QuickLauncher::rowView(const platform::QuickOpenItem& item, bool selected) {
    const auto macro = macroOf(item);
    if (!macro) return std::nullopt;
    platform::ViewNode row;
    row.kind = platform::ViewKind::hstack;
    row.attrs.padding = {4, 0, 4, 0};
    auto title = label(macro->name.get(), 16);
    title.id = "quickLauncherTitle";
    // On the selection colour both texts are white, as a selected cell's are.
    if (selected) title.attrs.foreground = "white";
    row.children.push_back(std::move(title));
    // The title keeps to the leading edge whether or not a hotkey follows it.
    platform::ViewNode spacer;
    spacer.kind = platform::ViewKind::spacer;
    row.children.push_back(std::move(spacer));
    if (auto text = subtitle(*macro)) {
        auto hotkey = label(std::move(*text), 14);
        hotkey.id = "quickLauncherSubtitle";
        hotkey.attrs.foreground = selected ? "white" : "secondaryText";
        row.children.push_back(std::move(hotkey));
    }
    return row;
}

void QuickLauncher::itemChosen(const platform::QuickOpenItem& item, bool modifierFlag) {
    const auto macro = macroOf(item);
    if (!macro) return;
    // Like the run commands: nothing happens while a recording or a run is under way (a recording goes into the
    // selected macro, so not even the selection moves).
    if (services_.isBusy && services_.isBusy()) return;
    auto& store = services_.store;
    const auto position = positionOf(store.macros.get(), macro->id());
    if (!position) return;
    store.setSelectedMacroIndex(static_cast<std::int64_t>(*position));
    if (!modifierFlag) {
        const auto held = currentModifiers(services_.input);
        if (held == ModifierSet{Modifier::alt}) {
            services_.commands.send(command::ShowRepeatMacroPrompt{macro->id()});
            return;
        }
        if (held == ModifierSet{Modifier::command}) {
            services_.appHost.activateSelf(true);
            return;
        }
    }
    if (services_.runSelectedMacro) services_.runSelectedMacro(1);
}

void QuickLauncher::didClose() {
    if (activeAppWhenOpened_) services_.workspace.activate(activeAppWhenOpened_->pid, true);
}

} // namespace quillory
