#include "store/Store.h"

#include "actions/MacroReferenceCycle.h"
#include "model/Localized.h"
#include "model/UndoManager.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace quillory {

namespace {

// The number a default name carries: 0 for the word alone, n for the word, one space and ASCII digits.
std::optional<std::int64_t> untitledNumber(std::string_view name, std::string_view word) {
    if (name.substr(0, word.size()) != word) return std::nullopt;
    const std::string_view rest = name.substr(word.size());
    if (rest.empty()) return 0;
    if (rest.size() < 2 || rest[0] != ' ') return std::nullopt;
    const std::string_view digits = rest.substr(1);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

} // namespace

bool macroIDMatches(const Macro& macro, const Uuid& id) { return macro.id() == id; }

Store::Store(Services services)
    : services_(std::move(services)),
      storeFile_(services_.file, macroContext(), [this] { reload(); }) {
    selectedMacroIndex_.silentSet(services_.file.settings.selectedMacroIndex());
    if (!services_.loadsAtOnce) return;
    auto document = storeFile_.loadPersistedData();
    macros.silentSet(std::move(document.macros));
    actionIDToLastFixtureIDMap.silentSet(std::move(document.actionIDToLastFixtureIDMap));
    loaded_ = true;
}

bool Store::readStoredMacros(const std::function<void()>& begin, const std::function<void(const Macro&)>& each) {
    return storeFile_.readStoredMacros(
        [&](FixtureIDMap map) {
            actionIDToLastFixtureIDMap.silentSet(std::move(map));
            begin();
        },
        each);
}

MacroContext Store::macroContext() {
    return MacroContext{services_.file.dispatcher.clock(), *this, services_.undoManager};
}

std::shared_ptr<Macro> Store::makeMacro(std::string name) { return Macro::make(macroContext(), std::move(name), {}, 1); }

void Store::setSelectedMacroIndex(std::int64_t index) {
    selectedMacroIndex_ = index;
    services_.file.settings.setSelectedMacroIndex(index);
    auto& undo = services_.undoManager;
    if (undo.lastUndoCoalescingKey()) undo.endCoalescing();
    undo.removeAllActions();
    if (services_.nextTip) currentTip_ = services_.nextTip();
}

void Store::replaceCollection(PersistedData document) {
    macros = std::move(document.macros);
    actionIDToLastFixtureIDMap = std::move(document.actionIDToLastFixtureIDMap);
    loaded_ = true;
}

void Store::reload() { replaceCollection(storeFile_.loadPersistedData()); }

std::shared_ptr<Macro> Store::selectedMacro() {
    const auto index = selectedMacroIndex();
    if (index >= 0 && static_cast<std::uint64_t>(index) < macros->size()) return macros.get()[index];
    setSelectedMacroIndex(0);
    return macros->front();
}

std::shared_ptr<Macro> Store::lastRecordedMacro() const {
    if (!lastRecordedMacroID.get()) return nullptr;
    auto position = positionOf(macros.get(), *lastRecordedMacroID.get());
    return position ? macros.get()[*position] : nullptr;
}

std::string Store::currentTip() {
    if (!currentTip_ && services_.nextTip) currentTip_ = services_.nextTip();
    return currentTip_.value_or("");
}

void Store::save() {
    storeFile_.savePersistedData(PersistedData{currentSchemaVersion, macros.get(), actionIDToLastFixtureIDMap.get()});
}

std::string Store::nextUntitledMacroName() const {
    const std::string word = localized("Untitled");
    std::optional<std::int64_t> largest;
    for (const auto& macro : macros.get())
        if (auto number = untitledNumber(macro->name.get(), word)) largest = std::max(largest.value_or(*number), *number);
    if (!largest) return word;
    // Computed unsigned so that the largest 64-bit number still has a successor.
    return word + " " + std::to_string(static_cast<std::uint64_t>(*largest) + 1);
}

void Store::addMacro(std::optional<std::string> name) {
    auto macro = makeMacro(name ? std::move(*name) : nextUntitledMacroName());
    macros.modify([&](auto& list) { list.push_back(std::move(macro)); });
    setSelectedMacroIndex(static_cast<std::int64_t>(macros->size()) - 1);
    save();
}

void Store::duplicateMacro(const Uuid& id) {
    const auto position = positionOf(macros.get(), id);
    if (!position) return;
    // Macro.duplicate saves once itself; the insertion below saves the collection that holds the copy.
    auto copy = macros.get()[*position]->duplicate();
    const Uuid copyID = copy->id();
    macros.modify([&](auto& list) { list.insert(list.begin() + static_cast<std::ptrdiff_t>(*position + 1), copy); });
    if (auto at = positionOf(macros.get(), copyID)) setSelectedMacroIndex(static_cast<std::int64_t>(*at));
    save();
}

void Store::addMacros(std::vector<std::shared_ptr<Macro>> added) {
    if (added.empty()) return;
    const auto count = static_cast<std::int64_t>(added.size());
    macros.modify([&](auto& list) { list.insert(list.end(), added.begin(), added.end()); });
    setSelectedMacroIndex(static_cast<std::int64_t>(macros->size()) - count);
    save();
}

void Store::deleteMacro(const Uuid& id) {
    const auto position = positionOf(macros.get(), id);
    if (!position) return;
    const Uuid selectedID = selectedMacro()->id();
    if (id == selectedID) services_.commands.send(KeyboardShortcutAction(command::SelectAnotherMacro{}));
    const Uuid stillSelectedID = selectedMacro()->id();

    std::shared_ptr<Macro> removed = macros.get()[*position];
    macros.modify([&](auto& list) { list.erase(list.begin() + static_cast<std::ptrdiff_t>(*position)); });
    if (macros->empty()) {
        macros.modify([&](auto& list) { list.push_back(makeMacro(localized("Untitled"))); });
        setSelectedMacroIndex(0);
    } else if (id != selectedID) {
        if (auto at = positionOf(macros.get(), stillSelectedID)) setSelectedMacroIndex(static_cast<std::int64_t>(*at));
    }

    auto& undo = services_.undoManager;
    const auto index = static_cast<std::int64_t>(*position);
    undo.registerUndo(*this, std::optional<std::string>(), [removed, index, selectedID](Store& store) {
        store.insertMacro(removed, index, selectedID);
    });
    undo.setActionName(localized("Delete Macro", "Undo action name"));
    save();
}

void Store::insertMacro(std::shared_ptr<Macro> macro, std::int64_t index, const Uuid& previouslySelectedID) {
    // A reload may have shortened the list since the deletion.
    const auto size = static_cast<std::int64_t>(macros->size());
    const std::int64_t at = std::clamp<std::int64_t>(index, 0, size);
    const bool wasSelected = macro->id() == previouslySelectedID;
    macros.modify([&](auto& list) { list.insert(list.begin() + at, std::move(macro)); });
    if (wasSelected) setSelectedMacroIndex(at);
    save();
}

std::vector<std::shared_ptr<Macro>> Store::referencedMacros(
    const Macro& macro, const std::vector<std::shared_ptr<Macro>>& excluding) const {
    std::vector<std::shared_ptr<Macro>> direct;
    for (const auto& target : referencedMacroIDs(macro))
        if (auto position = positionOf(macros.get(), target)) direct.push_back(macros.get()[*position]);
    std::erase_if(direct, [&](const std::shared_ptr<Macro>& candidate) {
        return std::any_of(excluding.begin(), excluding.end(),
                           [&](const std::shared_ptr<Macro>& x) { return macroIDMatches(*x, candidate->id()); });
    });

    std::vector<std::shared_ptr<Macro>> below;
    below.reserve(1 + excluding.size() + direct.size());
    below.push_back(std::const_pointer_cast<Macro>(macro.shared_from_this()));
    below.insert(below.end(), excluding.begin(), excluding.end());
    below.insert(below.end(), direct.begin(), direct.end());

    std::vector<std::shared_ptr<Macro>> result;
    for (const auto& referenced : direct) {
        result.push_back(referenced);
        auto deeper = referencedMacros(*referenced, below);
        result.insert(result.end(), deeper.begin(), deeper.end());
    }
    return result;
}

std::int64_t Store::nextFixtureID(const Uuid& actionID) const {
    const auto& map = actionIDToLastFixtureIDMap.get();
    const auto found = map.find(actionID);
    return nextFixtureIDAfter(found == map.end() ? std::nullopt : std::optional<std::int64_t>(found->second));
}

void Store::recordFixtureID(const Uuid& actionID, std::int64_t fixtureID) {
    actionIDToLastFixtureIDMap.modify([&](FixtureIDMap& map) { map.insert_or_assign(actionID, fixtureID); });
    save();
}

bool Store::changeStoreLocation(const platform::Path& folder) {
    // The move copies the file, which must not lack a save still waiting for the writer.
    storeFile_.writePendingSaveNow();
    return services_.file.settings.changeStoreLocation(*this, folder);
}

std::vector<SystemTime> Store::runLogStartDates() const {
    std::vector<SystemTime> starts;
    for (const auto& macro : macros.get())
        for (const auto& log : macro->runLogs()) starts.push_back(log.startedAt);
    return starts;
}

void Store::setLoginItemEnabled(bool enabled) {
    if (services_.setLoginItemEnabled) services_.setLoginItemEnabled(enabled);
}

} // namespace quillory
