#pragma once

#include "core/Clock.h"
#include "core/Json.h"
#include "core/Published.h"
#include "core/Uuid.h"
#include "model/Action.h"
#include "model/AppScope.h"
#include "model/Keystroke.h"
#include "model/MacroRunLog.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class ActionRegistry;
class MacroSaver;
class UndoManager;

// What a macro needs of the program around it.
struct MacroContext {
    const Clock& clock;
    MacroSaver& saver;
    UndoManager& undoManager;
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

    // Each saves the store; stopping or aborting without a run log does nothing.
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

    json::Object toJson(const CodingUserInfo& userInfo = {}) const;
    // The first required key that fails ends the read; one unreadable step makes the macro unreadable.
    static json::Result<std::shared_ptr<Macro>> fromJson(const json::Value& value, const ActionRegistry& registry,
                                                         MacroContext context, const CodingUserInfo& userInfo = {});

    friend bool operator==(const Macro& a, const Macro& b) { return a.id_ == b.id_; }

private:
    void replaceLastRunLog(bool stop);

    MacroContext context_;
    Uuid id_;
    std::vector<MacroRunLog> runLogs_;
};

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
