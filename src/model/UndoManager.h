#pragma once

#include "core/Queue.h"
#include "core/Subject.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace quillory {

// The one undo history of the program. Registrations made outside any group open a group of their own that the
// main loop closes at the end of the current turn, so everything one event changes is undone together. Groups
// nest; a nested group becomes part of the group around it. Main thread only.
//
// Coalesced registration merges a stream of small edits (each keystroke in a name field) into one group: the
// first registration with a key opens a group that stays open across turns until a registration with another
// key, or without one, or `endCoalescing`, closes it.
class UndoManager {
public:
    explicit UndoManager(RunLoop& mainLoop);
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    // The handler is skipped when the target no longer exists at undo time.
    template <class T> void registerUndo(const std::shared_ptr<T>& target, std::type_identity_t<std::function<void(T&)>> handler) {
        std::weak_ptr<T> weak = target;
        addEntry(target.get(), [weak, handler = std::move(handler)] {
            if (auto strong = weak.lock()) handler(*strong);
        });
    }
    // For a target that lives as long as the history (the store).
    template <class T> void registerUndo(T& target, std::type_identity_t<std::function<void(T&)>> handler) {
        addEntry(&target, [t = &target, handler = std::move(handler)] { handler(*t); });
    }

    // Applies the coalescing rule, then registers as above. While undoing or redoing the rule is skipped: the
    // registration becomes the reverse step without touching groups or the remembered key.
    template <class T>
    void registerUndo(const std::shared_ptr<T>& target, std::optional<std::string> coalescingKey,
                      std::type_identity_t<std::function<void(T&)>> handler) {
        applyCoalescingRule(std::move(coalescingKey));
        registerUndo(target, std::move(handler));
    }
    template <class T>
    void registerUndo(T& target, std::optional<std::string> coalescingKey,
                      std::type_identity_t<std::function<void(T&)>> handler) {
        applyCoalescingRule(std::move(coalescingKey));
        registerUndo(target, std::move(handler));
    }

    // The key of the most recent registration made outside undo and redo.
    const std::optional<std::string>& lastUndoCoalescingKey() const { return lastUndoCoalescingKey_; }
    // Closes the group a remembered key keeps open and forgets the key; does nothing when none is remembered.
    void endCoalescing();

    void beginUndoGrouping();
    // Does nothing when no group is open.
    void endUndoGrouping();
    int groupingLevel() const { return static_cast<int>(open_.size()); }
    bool groupsByEvent() const { return groupsByEvent_; }
    void setGroupsByEvent(bool value) { groupsByEvent_ = value; }

    // Both close any group still open first, so the change just made is part of what they take back.
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const { return !redoStack_.empty(); }
    bool isUndoing() const { return undoing_; }
    bool isRedoing() const { return redoing_; }

    // Names the group being built (or, while undoing, the redo step being built).
    void setActionName(std::string name);
    std::string undoActionName() const;
    std::string redoActionName() const;
    // "Undo" or "Undo " followed by the action name; likewise for Redo.
    std::string undoMenuItemTitle() const;
    std::string redoMenuItemTitle() const;

    // Empties both histories and any open group, and forgets the remembered key.
    void removeAllActions();
    void removeAllActions(const void* target);

    // Sent whenever what Undo and Redo would do, or their names, may have changed.
    const Subject<void>& checkpoints() const { return checkpoints_; }

private:
    struct Entry {
        const void* target;
        std::function<void()> invoke;
    };
    struct Group {
        std::vector<Entry> entries;
        std::string actionName;
    };

    void addEntry(const void* target, std::function<void()> invoke);
    void applyCoalescingRule(std::optional<std::string> key);
    void closeOpenGroups();
    void endOfTurn();
    void replay(std::vector<Group>& from, std::vector<Group>& to, bool& flag);
    void checkpoint() const { checkpoints_.send(); }

    std::vector<Group> undoStack_;
    std::vector<Group> redoStack_;
    std::vector<Group> open_;  // outermost first
    bool autoGroupOpen_ = false;  // the outermost open group was opened by a registration, not explicitly
    bool groupsByEvent_ = true;
    bool undoing_ = false;
    bool redoing_ = false;
    Group reverse_;  // collects the registrations made while undoing or redoing
    std::optional<std::string> lastUndoCoalescingKey_;
    Subject<void> checkpoints_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace quillory
