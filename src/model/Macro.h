#pragma once

#include "core/Clock.h"
#include "core/Json.h"
#include "core/Published.h"
#include "core/Uuid.h"
#include "model/Action.h"
#include "model/AppScope.h"
#include "model/AppScopeActionGroup.h"
#include "model/Keystroke.h"
#include "model/MacroRunLog.h"
#include "model/NewActionType.h"

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

namespace platform {
class DateDetector;
}

class ActionRegistry;
class LocaleSettings;
class LogSink;
class MacroSaver;
class StepFactory;
class UndoManager;

// What a macro needs of the program around it.
struct MacroContext {
    const Clock& clock;
    MacroSaver& saver;
    UndoManager& undoManager;
    // Where an undo that finds its position gone says so; none: it says nothing.
    LogSink* log = nullptr;
};

// Filled while macros are imported: each id read from the file, mapped to the fresh id its macro got.
struct MacroImporterIDTracker {
    std::map<Uuid, Uuid> idMap;
};

// Names of the values the creator of a coder puts into its context.
namespace codingUserInfoKey {
inline constexpr std::string_view isExportingMacro = "quillory:isExportingMacro";
inline constexpr std::string_view macroImporterIDTracker = "quillory:macroImporterIDTracker";
} // namespace codingUserInfoKey

// The coder's context as the macro reads it.
struct CodingUserInfo {
    // Writing puts a fresh id and no run logs, leaving the macro itself unchanged.
    bool isExportingMacro = false;
    // Reading gives the macro a fresh id and records the pair read id -> new id here.
    MacroImporterIDTracker* macroImporterIDTracker = nullptr;
};

// A macro's place in the hotkey precedence: its hotkey scope and its position in the store's list.
struct ShortcutMatchSortKey {
    AppScope scope;
    std::int64_t position = 0;
};

inline constexpr std::int64_t positionOfUnlistedMacro = 1'000'000'000;

// The document the user records, edits and runs. Main thread only.
class Macro : public ObservableObject, public std::enable_shared_from_this<Macro> {
public:
    // Use `make`: undo registrations need the macro to be shared.
    Macro(MacroContext context, std::string name, std::vector<std::shared_ptr<Action>> actions,
          std::int64_t repeatCount);
    static std::shared_ptr<Macro> make(MacroContext context, std::string name,
                                       std::vector<std::shared_ptr<Action>> actions, std::int64_t repeatCount);

    const Uuid& id() const { return id_; }

    Published<std::string> name;
    Published<std::vector<std::shared_ptr<Action>>> actions;
    Published<std::int64_t> repeatCount;
    Published<std::optional<std::string>> startingAppBundleID;
    Published<SystemTime> startedRecordingAt;
    Published<std::optional<SystemTime>> stoppedRecordingAt;
    Published<std::optional<Keystroke>> keyboardShortcut;
    Published<AppScope> keyboardShortcutScope;
    Published<bool> shouldResizeWindowsBeforeActions;
    Published<bool> shouldConvertAllClicksToCoordinate;

    // Oldest first; changes without a signal.
    const std::vector<MacroRunLog>& runLogs() const { return runLogs_; }

    // "<Macro name=… num-actions=… repeat-count=… starting-app=…>".
    std::string description() const;

    // A copy named "<name> (Copy)" with copies of the steps, repeat count 1, the same starting application,
    // scope and options, and no hotkey or run logs; saves the store.
    std::shared_ptr<Macro> duplicate() const;

    // A macro keeps the logs of its latest runs only: every run rewrites the store, which would otherwise grow
    // with each of them.
    static constexpr std::size_t keptRunLogs = 100;

    // Each saves the store; stopping or aborting without a run log does nothing. A start beyond `keptRunLogs`
    // drops the oldest logs. An abort also records the stop, unless one was recorded, and the stop that follows
    // it then changes and saves nothing.
    void recordRunStart();
    void recordRunStop();
    void recordRunAbort();

    // Called by every writer of `name` right before it assigns, so that a run of edits undoes at once.
    void registerNameChangeUndo();

    // Every top-level step, each iterable step followed by its nested steps.
    std::vector<std::shared_ptr<Action>> allActions() const;
    // The given ids, in order, whose steps are activate-application steps; unknown ids are dropped.
    std::vector<Uuid> activateAppActionIDs(const std::vector<Uuid>& ids) const;

    ShortcutMatchSortKey shortcutMatchSortKey(const std::vector<std::shared_ptr<Macro>>& storeMacros) const;

    // --- Step queries ---------------------------------------------------------------------------------
    // Edits find a step by id in the flattened list and act on its position among the top-level steps; a step
    // that is only nested counts as not found (except for replaceAction).

    // None for the empty path; a step that is not iterable ends the walk even when indexes remain. A path that
    // leads out of a list gives none.
    std::shared_ptr<Action> actionAtIndexPath(const std::vector<std::size_t>& indexPath) const;
    // The host, without a leading "www.", of the first top-level browser step that has a page.
    std::optional<std::string> firstWebsiteDomain() const;
    std::optional<AccessibilityApp> firstActionApp() const;
    // "Scratch", or the localized "Untitled" alone or followed by a space and a number.
    bool hasDefaultName() const;

    // --- Structural edits (no save unless said) -------------------------------------------------------

    // Undoable under the key, named "Delete Action".
    void deleteAction(const Uuid& id, std::optional<std::string> coalescingKey = std::nullopt);
    void deleteAction(const std::shared_ptr<Action>& step);
    // The position is clamped to the list. Undone by deleting the step again.
    void insertAction(std::shared_ptr<Action> step, std::size_t position);
    // Replaces the step where it stands, top-level or nested. No undo.
    void replaceAction(const Uuid& id, std::shared_ptr<Action> step);
    // A new step of the kind with the editor's defaults, next to the anchor (at the end without one); undoable
    // and saved. Null only when the factory builds nothing for the kind.
    std::shared_ptr<Action> addAction(const StepFactory& steps, NewActionType type,
                                      std::optional<NewActionPosition> position = std::nullopt,
                                      std::optional<Uuid> anchorID = std::nullopt);
    void resetForRecording();
    // "parentStructure", "grandparentStructure" or "nodeAdditionObservation" on a browser click; no undo, no save.
    void setNodeIdentificationStrategy(const StepFactory& steps, std::string_view strategyName, const Uuid& id);

    // --- Restores: the bodies of conversion undos; each saves and registers no redo -----------------------

    // A position that no longer exists changes nothing and is logged.
    void restoreAction(std::shared_ptr<Action> step, std::size_t position);
    // Takes the run of steps that replaced `replaced` at `position` out again and puts `replaced` back.
    void restoreActionReplacingRun(const std::vector<std::shared_ptr<Action>>& run, std::size_t position,
                                   std::shared_ptr<Action> replaced);
    void restoreActions(std::vector<std::shared_ptr<Action>> steps);

    // --- Conversions (each new step has a new id and takes the old one's place) ---------------------------

    // Typed text as a space-bar press; undoable ("Change to Press Space"), saved.
    void changeToPressSpace(const StepFactory& steps, const Uuid& id);
    // Typed text as a paste of its text; undoable ("Change to Paste Text"), saved.
    void changeToPasteText(const StepFactory& steps, const Uuid& id);
    // A browser click as a point click in the given browser's window; saved, undoable when asked.
    void changeToPointClick(const StepFactory& steps, const Uuid& id, ExtensionSupportedBrowser browser,
                            bool registersUndo);
    // The option; turning it on converts every click. One undo restores strategies, browser clicks and option.
    void setShouldConvertAllClicksToCoordinate(const StepFactory& steps, bool value);
    // System clicks go window-relative, browser clicks become point clicks (saved after each). No undo.
    void convertAllClicksToCoordinate(const StepFactory& steps);
    void restoreClicksAfterCoordinateConversion(const StepFactory& steps, bool shouldConvert,
                                                const std::map<Uuid, std::any>& strategiesByID,
                                                const std::map<std::size_t, std::shared_ptr<Action>>& browserClicksByPosition);
    // A browser typed text or keystroke as its system kind in the browser; no undo, no save.
    void convertToSystemAction(const StepFactory& steps, const Uuid& id, ExtensionSupportedBrowser browser);
    // Aims the steps at the application (none: the active one), dropping activation steps among them; one
    // undo, whose redo gives the converted list again; saved.
    void convertToCurrentAppActions(const StepFactory& steps, const std::vector<Uuid>& ids,
                                    std::optional<AccessibilityApp> app);
    // No undo, no save.
    void convertActionToApp(const StepFactory& steps, const Uuid& id, std::optional<AccessibilityApp> app);
    // Undo and redo alternate ("Change Hotkey"); saved.
    void setKeyboardShortcut(std::optional<Keystroke> shortcut);

    // Splits a typed text around its first date: the text before, a step typing the current date in the date's
    // format, the text after. Undoable ("Type Current Date"), saved; nothing happens without a date.
    void convertFormattableDateActionToInsertDate(const StepFactory& steps, platform::DateDetector& detector,
                                                  const LocaleSettings& locale, const Uuid& id);

    // Consecutive steps of one application or website, each run headed by its first step's scope.
    std::vector<AppScopeActionGroup> appScopeActionGroups() const;

    // After a recording into a default-named macro of one or two plain steps: names it after them, undoably.
    // Does not save.
    void suggestNameFromActions(const StepFactory& steps);

    json::Object toJson(const CodingUserInfo& userInfo = {}) const;
    // The store keeps each macro's serialised stored form until the macro or any of its steps changes: what
    // `keepStoredText` was given, while the change stamps of the macro and of every step, nested ones included,
    // are still those it saw (every change draws a new one); otherwise null. Never changed once kept, so a save
    // under way may go on reading it.
    std::shared_ptr<const std::string> keptStoredText() const;
    std::shared_ptr<const std::string> keepStoredText(std::string text) const;
    // The first required key that fails ends the read; one unreadable step makes the macro unreadable.
    static json::Result<std::shared_ptr<Macro>> fromJson(const json::Value& value, const ActionRegistry& registry,
                                                         MacroContext context, const CodingUserInfo& userInfo = {});

    friend bool operator==(const Macro& a, const Macro& b) { return a.id_ == b.id_; }

private:
    std::optional<std::size_t> topLevelPosition(const Uuid& id) const;
    void registerUndo(std::function<void(Macro&)> handler);
    void logGonePosition(std::string_view edit, std::size_t position) const;
    void replaceUndoably(const Uuid& id, const std::function<std::shared_ptr<Action>(const Action&)>& build,
                         std::string actionName);
    void swapConvertedActions(std::vector<std::shared_ptr<Action>> restored,
                              std::vector<std::shared_ptr<Action>> reverse);

    MacroContext context_;
    Uuid id_;
    std::vector<MacroRunLog> runLogs_;
    // What the store kept of the last save; not part of the macro.
    mutable std::vector<std::uint64_t> storedTextStamps_;
    mutable std::shared_ptr<const std::string> storedText_;
};

// The wait of a pause added by hand: rounded up to whole 100 ms, at least 100 ms; saturates at the largest
// multiple of 100 that fits.
std::uint64_t roundedUpManualWait(std::uint64_t milliseconds);

// The first position whose macro has this id.
std::optional<std::size_t> positionOf(const std::vector<std::shared_ptr<Macro>>& macros, const Uuid& id);

// The precedence as a predicate: a website scope before an application scope before global; within one domain,
// one bundle identifier or global, the smaller position first; different domains or applications are unordered.
bool shortcutMatchOrder(const ShortcutMatchSortKey& a, const ShortcutMatchSortKey& b);
// A total order that agrees with every pair the predicate orders: scope rank (website, application, global),
// then position. Sorting with it is deterministic whatever the scopes.
bool shortcutMatchSortsBefore(const ShortcutMatchSortKey& a, const ShortcutMatchSortKey& b);
// Stable-sorts macros sharing a hotkey so that the one to run comes first.
void sortByShortcutMatch(std::vector<std::shared_ptr<Macro>>& macros,
                         const std::vector<std::shared_ptr<Macro>>& storeMacros);

} // namespace quillory
