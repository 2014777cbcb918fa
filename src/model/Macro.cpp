#include "model/Macro.h"

#include "model/CodableAction.h"
#include "model/Localized.h"
#include "model/MacroSaver.h"
#include "model/UndoManager.h"

#include <algorithm>

namespace quillory {
namespace {

// Macro duplication keeps the nested steps and skip counts of list clicks, which a step's own copy drops.
std::shared_ptr<Action> duplicateStep(const Action& step) {
    auto copy = step.copy();
    auto* source = dynamic_cast<const NestedActionsHolder*>(&step);
    auto* target = dynamic_cast<NestedActionsHolder*>(copy.get());
    if (source != nullptr && target != nullptr) {
        if (auto nested = source->nestedActions()) {
            std::vector<std::shared_ptr<Action>> copies;
            copies.reserve(nested->size());
            for (const auto& inner : *nested)
                if (inner) copies.push_back(duplicateStep(*inner));
            target->setNestedActions(std::move(copies));
        }
        target->setNumPrefixItemsToSkip(source->numPrefixItemsToSkip());
        target->setNumSuffixItemsToSkip(source->numSuffixItemsToSkip());
    }
    return copy;
}

void appendFlattened(const std::vector<std::shared_ptr<Action>>& steps, std::vector<std::shared_ptr<Action>>& out) {
    for (const auto& step : steps) {
        out.push_back(step);
        if (auto* iterable = dynamic_cast<const IterableAction*>(step.get()))
            if (auto nested = iterable->nestedActions()) appendFlattened(*nested, out);
    }
}

int scopeRank(const AppScope& scope) {
    if (scope.isWebsite()) return 0;
    if (scope.isApp()) return 1;
    return 2;
}

} // namespace

Macro::Macro(MacroContext context, std::string macroName, std::vector<std::shared_ptr<Action>> steps,
             std::int64_t repeats)
    : name(*this, std::move(macroName)),
      actions(*this, std::move(steps)),
      repeatCount(*this, repeats),
      startingAppBundleID(*this),
      startedRecordingAt(*this, context.clock.wallNow()),
      stoppedRecordingAt(*this),
      keyboardShortcut(*this),
      keyboardShortcutScope(*this, AppScope::global()),
      shouldResizeWindowsBeforeActions(*this, false),
      shouldConvertAllClicksToCoordinate(*this, false),
      context_(context),
      id_(Uuid::random()) {}

std::shared_ptr<Macro> Macro::make(MacroContext context, std::string macroName,
                                   std::vector<std::shared_ptr<Action>> steps, std::int64_t repeats) {
    return std::make_shared<Macro>(context, std::move(macroName), std::move(steps), repeats);
}

std::string Macro::description() const {
    return "<Macro name=" + name.get() + " num-actions=" + std::to_string(actions->size()) +
           " repeat-count=" + std::to_string(repeatCount.get()) +
           " starting-app=" + startingAppBundleID->value_or("none") + ">";
}

std::shared_ptr<Macro> Macro::duplicate() const {
    std::vector<std::shared_ptr<Action>> copies;
    copies.reserve(actions->size());
    for (const auto& step : actions.get())
        if (step) copies.push_back(duplicateStep(*step));
    auto copy = make(context_, name.get() + " (Copy)", std::move(copies), 1);
    copy->startingAppBundleID = startingAppBundleID.get();
    copy->shouldResizeWindowsBeforeActions = shouldResizeWindowsBeforeActions.get();
    copy->shouldConvertAllClicksToCoordinate = shouldConvertAllClicksToCoordinate.get();
    copy->keyboardShortcutScope = keyboardShortcutScope.get();
    context_.saver.save();
    return copy;
}

void Macro::recordRunStart() {
    // The run logs are stored but not published.
    noteStateChange();
    runLogs_.push_back(MacroRunLog{context_.clock.wallNow(), std::nullopt, false});
    if (runLogs_.size() > keptRunLogs)
        runLogs_.erase(runLogs_.begin(), runLogs_.end() - static_cast<std::ptrdiff_t>(keptRunLogs));
    context_.saver.save();
}

void Macro::recordRunStop() {
    if (runLogs_.empty()) return;
    noteStateChange();
    MacroRunLog& last = runLogs_.back();
    // An abort already wrote when the run stopped; the run's end that follows it saves nothing more.
    if (last.wasAborted && last.stoppedAt) return;
    last.stoppedAt = context_.clock.wallNow();
    context_.saver.save();
}

void Macro::recordRunAbort() {
    if (runLogs_.empty()) return;
    MacroRunLog& last = runLogs_.back();
    last.wasAborted = true;
    // The run stops at the abort, and a store holding a long text is saved once for both.
    if (!last.stoppedAt) last.stoppedAt = context_.clock.wallNow();
    context_.saver.save();
}

void Macro::registerNameChangeUndo() {
    std::string previous = name.get();
    auto& undo = context_.undoManager;
    undo.registerUndo<Macro>(shared_from_this(), "macro-title-" + id_.string(), [previous](Macro& target) {
        target.registerNameChangeUndo();
        target.name = previous;
    });
    undo.setActionName(localized("Change Macro Name", "Undo action name"));
}

std::vector<std::shared_ptr<Action>> Macro::allActions() const {
    std::vector<std::shared_ptr<Action>> out;
    appendFlattened(actions.get(), out);
    return out;
}

std::vector<Uuid> Macro::activateAppActionIDs(const std::vector<Uuid>& ids) const {
    auto flattened = allActions();
    std::vector<Uuid> out;
    for (const auto& id : ids) {
        auto it = std::find_if(flattened.begin(), flattened.end(),
                               [&](const std::shared_ptr<Action>& step) { return step && step->id() == id; });
        if (it != flattened.end() && (*it)->actionType() == ActionType::activateApp) out.push_back(id);
    }
    return out;
}

ShortcutMatchSortKey Macro::shortcutMatchSortKey(const std::vector<std::shared_ptr<Macro>>& storeMacros) const {
    auto position = positionOf(storeMacros, id_);
    return ShortcutMatchSortKey{keyboardShortcutScope.get(),
                                position ? static_cast<std::int64_t>(*position) : positionOfUnlistedMacro};
}

json::Object Macro::toJson(const CodingUserInfo& userInfo) const {
    return json::ObjectWriter()
        .add("id", userInfo.isExportingMacro ? Uuid::random() : id_)
        .add("name", name.get())
        .addValue("actions", encodeTaggedActions(actions.get()))
        .add("repeatCount", repeatCount.get())
        .addOrNull("startingAppBundleId", startingAppBundleID.get())
        .add("startedRecordingAt", startedRecordingAt.get())
        .addOrNull("stoppedRecordingAt", stoppedRecordingAt.get())
        .addOrNull("keyboardShortcut", keyboardShortcut.get())
        .add("keyboardShortcutScope", keyboardShortcutScope.get())
        .add("shouldResizeWindowsBeforeActions", shouldResizeWindowsBeforeActions.get())
        .add("shouldConvertAllClicksToCoordinate", shouldConvertAllClicksToCoordinate.get())
        .addValue("runLogs", userInfo.isExportingMacro ? json::Value(json::Array()) : json::encode(runLogs_))
        .take();
}

namespace {

bool stampsMatch(const std::vector<std::shared_ptr<Action>>& steps, const std::vector<std::uint64_t>& kept,
                 std::size_t& at) {
    for (const auto& step : steps) {
        if (at >= kept.size() || kept[at++] != (step ? step->changeStamp() : 0)) return false;
        if (step)
            if (const auto* nested = step->nestedSteps(); nested && !stampsMatch(*nested, kept, at)) return false;
    }
    return true;
}

} // namespace

std::shared_ptr<const std::string> Macro::keptStoredText() const {
    if (!storedText_ || storedTextStamps_.empty() || storedTextStamps_[0] != stateStamp()) return nullptr;
    std::size_t at = 1;
    if (!stampsMatch(actions.get(), storedTextStamps_, at) || at != storedTextStamps_.size()) return nullptr;
    return storedText_;
}

std::shared_ptr<const std::string> Macro::keepStoredText(std::string text) const {
    storedTextStamps_.clear();
    storedTextStamps_.push_back(stateStamp());
    appendChangeStamps(actions.get(), storedTextStamps_);
    storedText_ = std::make_shared<const std::string>(std::move(text));
    return storedText_;
}

json::Result<std::shared_ptr<Macro>> Macro::fromJson(const json::Value& value, const ActionRegistry& registry,
                                                     MacroContext context, const CodingUserInfo& userInfo) {
    json::ObjectReader reader(value);
    auto storedId = reader.required<Uuid>("id");
    auto macroName = reader.required<std::string>("name");
    auto steps = reader.required("actions", [&](const json::Value& list) { return decodeTaggedActions(list, registry); });
    auto repeats = reader.required<std::int64_t>("repeatCount");
    auto startingApp = reader.requiredNullable<std::string>("startingAppBundleId");
    auto started = reader.required<SystemTime>("startedRecordingAt");
    auto stopped = reader.lenient<SystemTime>("stoppedRecordingAt");
    auto hotkey = reader.lenient<Keystroke>("keyboardShortcut");
    auto scope = reader.required<AppScope>("keyboardShortcutScope");
    auto resize = reader.lenient<bool>("shouldResizeWindowsBeforeActions").value_or(false);
    auto convert = reader.lenient<bool>("shouldConvertAllClicksToCoordinate").value_or(false);
    auto logs = reader.required<std::vector<MacroRunLog>>("runLogs");
    if (!reader.ok()) return std::unexpected(*reader.error());

    auto macro = make(context, std::move(macroName), std::move(steps), repeats);
    if (userInfo.macroImporterIDTracker != nullptr)
        userInfo.macroImporterIDTracker->idMap[storedId] = macro->id_;
    else
        macro->id_ = storedId;
    macro->startingAppBundleID.silentSet(std::move(startingApp));
    macro->startedRecordingAt.silentSet(started);
    macro->stoppedRecordingAt.silentSet(stopped);
    macro->keyboardShortcut.silentSet(std::move(hotkey));
    macro->keyboardShortcutScope.silentSet(std::move(scope));
    macro->shouldResizeWindowsBeforeActions.silentSet(resize);
    macro->shouldConvertAllClicksToCoordinate.silentSet(convert);
    macro->runLogs_ = std::move(logs);
    return macro;
}

std::optional<std::size_t> positionOf(const std::vector<std::shared_ptr<Macro>>& macros, const Uuid& id) {
    auto it = std::find_if(macros.begin(), macros.end(),
                           [&](const std::shared_ptr<Macro>& macro) { return macro && macro->id() == id; });
    if (it == macros.end()) return std::nullopt;
    return static_cast<std::size_t>(it - macros.begin());
}

bool shortcutMatchOrder(const ShortcutMatchSortKey& a, const ShortcutMatchSortKey& b) {
    int rankA = scopeRank(a.scope), rankB = scopeRank(b.scope);
    if (rankA != rankB) return rankA < rankB;
    // Same kind of scope: only the same domain, the same application or global compare by position.
    if (!(a.scope == b.scope)) return false;
    return a.position < b.position;
}

bool shortcutMatchSortsBefore(const ShortcutMatchSortKey& a, const ShortcutMatchSortKey& b) {
    int rankA = scopeRank(a.scope), rankB = scopeRank(b.scope);
    if (rankA != rankB) return rankA < rankB;
    return a.position < b.position;
}

void sortByShortcutMatch(std::vector<std::shared_ptr<Macro>>& macros,
                         const std::vector<std::shared_ptr<Macro>>& storeMacros) {
    std::vector<std::pair<ShortcutMatchSortKey, std::shared_ptr<Macro>>> keyed;
    keyed.reserve(macros.size());
    for (auto& macro : macros) keyed.emplace_back(macro->shortcutMatchSortKey(storeMacros), std::move(macro));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return shortcutMatchSortsBefore(a.first, b.first); });
    macros.clear();
    for (auto& [key, macro] : keyed) macros.push_back(std::move(macro));
}

} // namespace quillory
