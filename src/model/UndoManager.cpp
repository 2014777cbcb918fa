#include "model/UndoManager.h"

#include "model/Localized.h"

#include <algorithm>

namespace quillory {

UndoManager::UndoManager(RunLoop& mainLoop) {
    std::weak_ptr<bool> alive = alive_;
    mainLoop.addEndOfTurnObserver([alive, this] {
        if (alive.lock()) endOfTurn();
    });
}

void UndoManager::addEntry(const void* target, std::function<void()> invoke) {
    Entry entry{target, std::move(invoke)};
    if (undoing_ || redoing_) {
        reverse_.entries.push_back(std::move(entry));
    } else {
        if (open_.empty()) {
            open_.emplace_back();
            autoGroupOpen_ = true;
        }
        open_.back().entries.push_back(std::move(entry));
        redoStack_.clear();
    }
    checkpoint();
}

void UndoManager::applyCoalescingRule(std::optional<std::string> key) {
    if (undoing_ || redoing_) return;
    const auto& last = lastUndoCoalescingKey_;
    if (last && (!key || *key != *last)) endUndoGrouping();
    if (key && (!last || *key != *last)) beginUndoGrouping();
    lastUndoCoalescingKey_ = std::move(key);
}

void UndoManager::endCoalescing() {
    if (!lastUndoCoalescingKey_) return;
    endUndoGrouping();
    lastUndoCoalescingKey_.reset();
}

void UndoManager::beginUndoGrouping() {
    if (open_.empty()) autoGroupOpen_ = false;
    open_.emplace_back();
    checkpoint();
}

void UndoManager::endUndoGrouping() {
    if (open_.empty()) return;
    Group closed = std::move(open_.back());
    open_.pop_back();
    if (!open_.empty()) {
        auto& parent = open_.back().entries;
        std::move(closed.entries.begin(), closed.entries.end(), std::back_inserter(parent));
    } else {
        autoGroupOpen_ = false;
        // An empty group would make Undo do nothing visible.
        if (!closed.entries.empty()) undoStack_.push_back(std::move(closed));
    }
    checkpoint();
}

void UndoManager::closeOpenGroups() {
    if (open_.empty()) return;
    while (!open_.empty()) endUndoGrouping();
    // The group a remembered key kept open is gone, so the key must not decide anything any more.
    lastUndoCoalescingKey_.reset();
}

void UndoManager::endOfTurn() {
    if (groupsByEvent_ && autoGroupOpen_ && open_.size() == 1) endUndoGrouping();
}

void UndoManager::replay(std::vector<Group>& from, std::vector<Group>& to, bool& flag) {
    if (undoing_ || redoing_) return;
    closeOpenGroups();
    if (from.empty()) return;
    Group group = std::move(from.back());
    from.pop_back();
    flag = true;
    reverse_ = Group{{}, group.actionName};
    for (auto it = group.entries.rbegin(); it != group.entries.rend(); ++it) it->invoke();
    flag = false;
    if (!reverse_.entries.empty()) to.push_back(std::move(reverse_));
    reverse_ = Group{};
    checkpoint();
}

void UndoManager::undo() { replay(undoStack_, redoStack_, undoing_); }
void UndoManager::redo() { replay(redoStack_, undoStack_, redoing_); }

bool UndoManager::canUndo() const {
    return !undoStack_.empty() ||
           std::any_of(open_.begin(), open_.end(), [](const Group& g) { return !g.entries.empty(); });
}

void UndoManager::setActionName(std::string name) {
    if (undoing_ || redoing_)
        reverse_.actionName = std::move(name);
    else if (!open_.empty())
        open_.front().actionName = std::move(name);
    else if (!undoStack_.empty())
        undoStack_.back().actionName = std::move(name);
    else
        return;
    checkpoint();
}

std::string UndoManager::undoActionName() const {
    if (std::any_of(open_.begin(), open_.end(), [](const Group& g) { return !g.entries.empty(); }))
        return open_.front().actionName;
    return undoStack_.empty() ? std::string() : undoStack_.back().actionName;
}

std::string UndoManager::redoActionName() const {
    return redoStack_.empty() ? std::string() : redoStack_.back().actionName;
}

namespace {
std::string menuTitle(std::string_view verb, const std::string& actionName) {
    std::string title = localized(verb);
    if (!actionName.empty()) title += " " + actionName;
    return title;
}
} // namespace

std::string UndoManager::undoMenuItemTitle() const { return menuTitle("Undo", undoActionName()); }
std::string UndoManager::redoMenuItemTitle() const { return menuTitle("Redo", redoActionName()); }

void UndoManager::removeAllActions() {
    undoStack_.clear();
    redoStack_.clear();
    open_.clear();
    autoGroupOpen_ = false;
    lastUndoCoalescingKey_.reset();
    checkpoint();
}

void UndoManager::removeAllActions(const void* target) {
    auto strip = [target](std::vector<Group>& groups) {
        for (auto& g : groups)
            std::erase_if(g.entries, [target](const Entry& e) { return e.target == target; });
        std::erase_if(groups, [](const Group& g) { return g.entries.empty(); });
    };
    strip(undoStack_);
    strip(redoStack_);
    for (auto& g : open_) std::erase_if(g.entries, [target](const Entry& e) { return e.target == target; });
    checkpoint();
}

} // namespace quillory
