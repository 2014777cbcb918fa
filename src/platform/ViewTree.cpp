#include "platform/ViewTree.h"

#include "core/MainThread.h"

#include <cassert>
#include <cstdio>
#include <deque>
#include <unordered_set>
#include <utility>

namespace quillory::platform {

std::string_view name(ViewKind kind) {
    switch (kind) {
    case ViewKind::vstack: return "vstack";
    case ViewKind::hstack: return "hstack";
    case ViewKind::zstack: return "zstack";
    case ViewKind::scroll: return "scroll";
    case ViewKind::text: return "text";
    case ViewKind::image: return "image";
    case ViewKind::button: return "button";
    case ViewKind::toggle: return "toggle";
    case ViewKind::textField: return "textField";
    case ViewKind::tokenField: return "tokenField";
    case ViewKind::list: return "list";
    case ViewKind::spacer: return "spacer";
    case ViewKind::divider: return "divider";
    case ViewKind::webView: return "webView";
    case ViewKind::video: return "video";
    case ViewKind::pathControl: return "pathControl";
    case ViewKind::windowDragArea: return "windowDragArea";
    case ViewKind::tooltip: return "tooltip";
    case ViewKind::tapThrough: return "tapThrough";
    case ViewKind::menuButton: return "menuButton";
    }
    return "unknown";
}

namespace {

using NodeIndex = std::unordered_map<std::string, const ViewNode*>;

void assignIds(ViewNode& node, std::unordered_set<std::string>& taken, std::vector<std::string>& duplicates) {
    std::unordered_set<std::string_view> keys;
    keys.reserve(node.children.size());
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        ViewNode& child = node.children[i];
        if (child.id.empty()) {
            child.key = "@" + std::to_string(i);
            child.id = node.id + "/" + std::to_string(i);
        } else {
            child.key = child.id;
        }
        if (keys.contains(child.key)) {
            duplicates.push_back(node.id + ": " + child.key);
            std::string candidate;
            int n = 1;
            do candidate = child.key + "#" + std::to_string(++n);
            while (keys.contains(candidate));
            child.key = candidate;
            child.id = node.id + "/" + candidate;
        }
        keys.insert(child.key);
        if (taken.contains(child.id)) {
            std::string candidate = node.id + "/" + child.key;
            for (int n = 2; taken.contains(candidate); ++n) candidate = node.id + "/" + child.key + "#" + std::to_string(n);
            child.id = std::move(candidate);
        }
        taken.insert(child.id);
        assignIds(child, taken, duplicates);
    }
}

void indexNodes(const ViewNode& node, NodeIndex& index) {
    index.emplace(node.id, &node);
    for (const auto& child : node.children) indexNodes(child, index);
}

void findLazyLists(const ViewNode& node, std::vector<const ViewNode*>& lists) {
    if (node.rows) lists.push_back(&node);
    for (const auto& child : node.children) findLazyLists(child, lists);
}

// Rows repeat the same ids: each is put under the row's own.
void scopeIds(ViewNode& node, const std::string& prefix) {
    for (auto& child : node.children) {
        if (!child.id.empty() && !child.id.starts_with(prefix)) child.id = prefix + child.id;
        scopeIds(child, prefix);
    }
}

bool animates(const ViewNode& node) { return node.attrs.animation || node.attrs.transition != Transition::none; }

} // namespace

std::vector<std::string> assignNodeIds(ViewNode& root) {
    if (root.id.empty()) root.id = "root";
    root.key = root.id;
    std::unordered_set<std::string> taken{root.id};
    std::vector<std::string> duplicates;
    assignIds(root, taken, duplicates);
    return duplicates;
}

ViewNode renderListRow(const ListRows& rows, std::size_t index, std::vector<std::string>* duplicates) {
    ViewNode row = rows.render(index);
    row.id = rows.key(index);
    row.key = row.id;
    // Keys as the row gave them, so that every row's nodes match another's and its widgets can serve that row.
    std::unordered_set<std::string> taken{row.id};
    std::vector<std::string> repeated;
    assignIds(row, taken, duplicates ? *duplicates : repeated);
    scopeIds(row, row.id + "/");
    return row;
}

const ViewNode* findNode(const ViewNode& root, std::string_view id) {
    std::deque<const ViewNode*> queue{&root};
    while (!queue.empty()) {
        const ViewNode* node = queue.front();
        queue.pop_front();
        if (node->id == id) return node;
        for (const auto& child : node->children) queue.push_back(&child);
    }
    return nullptr;
}

const ViewNode* findNodeWithText(const ViewNode& root, std::string_view text) {
    std::deque<const ViewNode*> queue{&root};
    while (!queue.empty()) {
        const ViewNode* node = queue.front();
        queue.pop_front();
        // What is hidden cannot be read on screen, nor anything inside it.
        if (node->attrs.hidden) continue;
        if (node->attrs.text == text) return node;
        for (const auto& child : node->children) queue.push_back(&child);
    }
    return nullptr;
}

ViewHost::ViewHost(Queue& mainQueue, std::function<ViewNode()> render) : queue_(mainQueue), render_(std::move(render)) {
    renderNow();
}

ViewHost::~ViewHost() {
    *alive_ = false;
    observed_.clear();
    for (auto& [id, controller] : controllers_) {
        auto node = index_.find(id);
        if (node != index_.end() && node->second->representable && node->second->representable->dismantle)
            node->second->representable->dismantle(*controller);
    }
}

void ViewHost::observe(ObservableObject& object) {
    QY_ASSERT_MAIN_THREAD();
    observed_.push_back(object.objectWillChange.subscribe([this] { scheduleRender(); }));
}

void ViewHost::setNeedsRender() { scheduleRender(); }

void ViewHost::scheduleRender() {
    QY_ASSERT_MAIN_THREAD();
    if (scheduled_) return;
    scheduled_ = true;
    // A will-change announcement comes before the value is stored: the render waits for the turn to end.
    queue_.post([this, alive = std::weak_ptr<bool>(alive_)] {
        auto held = alive.lock();
        if (held && *held && scheduled_) renderNow();
    });
}

void ViewHost::renderNow() {
    QY_ASSERT_MAIN_THREAD();
    scheduled_ = false;
    ViewNode next = render_();
    const auto duplicates = assignNodeIds(next);
    if (!duplicates.empty()) {
        duplicateKeys_ += duplicates.size();
        std::fprintf(stderr, "Quillory: a view gave the key %s twice under one parent\n", duplicates.front().c_str());
        assert(duplicates.empty() && "a view gave a key twice under one parent");
    }

    ViewNode previous = std::exchange(current_, std::move(next));
    NodeIndex previousIndex;
    if (renderCount_ > 0) indexNodes(previous, previousIndex);
    index_.clear();
    indexNodes(current_, index_);
    lazyLists_.clear();
    findLazyLists(current_, lazyLists_);
    // Rows looked up in the render before stay alive until this one is current (a handler may be running in one).
    auto previousRows = std::exchange(lazyRows_, {});
    lazyIndex_.clear();
    ++renderCount_;

    updateRepresentables(previousIndex);

    for (const auto& [id, node] : index_) {
        auto before = previousIndex.find(id);
        if (before == previousIndex.end()) {
            if (renderCount_ > 1 && animates(*node))
                animations_.push_back({id, AnimationRecord::Change::inserted, node->attrs.animation, node->attrs.transition});
        } else if (node->attrs.animation && !(before->second->attrs == node->attrs)) {
            animations_.push_back({id, AnimationRecord::Change::changed, node->attrs.animation, node->attrs.transition});
        }
    }
    for (const auto& [id, node] : previousIndex)
        if (!index_.contains(id) && animates(*node))
            animations_.push_back({id, AnimationRecord::Change::removed, node->attrs.animation, node->attrs.transition});

    // A long-lived window animates again and again; the log keeps the latest changes only.
    constexpr std::size_t kept = 1024;
    if (animations_.size() > kept) animations_.erase(animations_.begin(), animations_.end() - kept / 2);

    // Observers may add or cancel observers while they run.
    auto snapshot = observers_;
    for (auto& [number, observer] : snapshot) {
        bool stillThere = false;
        for (auto& [n, o] : observers_) stillThere = stillThere || n == number;
        if (stillThere) observer(previous, current_);
    }
}

void ViewHost::updateRepresentables(const NodeIndex& previousIndex) {
    for (auto it = controllers_.begin(); it != controllers_.end();) {
        auto now = index_.find(it->first);
        if (now != index_.end() && now->second->representable) {
            ++it;
            continue;
        }
        auto before = previousIndex.find(it->first);
        if (before != previousIndex.end() && before->second->representable && before->second->representable->dismantle)
            before->second->representable->dismantle(*it->second);
        it = controllers_.erase(it);
    }
    for (const auto& [id, node] : index_) {
        if (!node->representable) continue;
        auto found = controllers_.find(id);
        if (found == controllers_.end()) {
            if (!node->representable->make) continue;
            auto made = node->representable->make();
            if (!made) continue;
            found = controllers_.emplace(id, std::move(made)).first;
        }
        if (node->representable->update) node->representable->update(*found->second);
    }
}

const ViewNode* ViewHost::rowHolding(std::string_view id) const {
    for (const ViewNode* list : lazyLists_) {
        const ListRows& rows = *list->rows;
        for (std::size_t i = 0; i < rows.count; ++i) {
            std::string key = rows.key(i);
            if (!(id == key || (id.starts_with(key) && id.size() > key.size() && id[key.size()] == '/'))) continue;
            if (auto made = lazyRows_.find(key); made != lazyRows_.end()) return made->second.get();
            auto row = std::make_unique<ViewNode>(renderListRow(rows, i));
            indexNodes(*row, lazyIndex_);
            return lazyRows_.emplace(std::move(key), std::move(row)).first->second.get();
        }
    }
    return nullptr;
}

const ViewNode* ViewHost::find(std::string_view id) const {
    auto found = index_.find(std::string(id));
    if (found != index_.end()) return found->second;
    if (lazyLists_.empty() || !rowHolding(id)) return nullptr;
    auto row = lazyIndex_.find(std::string(id));
    return row == lazyIndex_.end() ? nullptr : row->second;
}

const ViewNode* ViewHost::findWithText(std::string_view text) const {
    if (const ViewNode* found = findNodeWithText(current_, text)) return found;
    for (const ViewNode* list : lazyLists_) {
        if (list->attrs.hidden) continue;
        for (std::size_t i = 0; i < list->rows->count; ++i)
            if (const ViewNode* row = rowHolding(list->rows->key(i)))
                if (const ViewNode* found = findNodeWithText(*row, text)) return found;
    }
    return nullptr;
}

RepresentableController* ViewHost::controller(std::string_view id) const {
    auto found = controllers_.find(std::string(id));
    return found == controllers_.end() ? nullptr : found->second.get();
}

Subscription ViewHost::onRender(std::function<void(const ViewNode&, const ViewNode&)> observer) {
    const std::uint64_t number = nextObserver_++;
    observers_.emplace_back(number, std::move(observer));
    return Subscription([this, number, alive = std::weak_ptr<bool>(alive_)] {
        auto held = alive.lock();
        if (!held || !*held) return;
        std::erase_if(observers_, [number](const auto& entry) { return entry.first == number; });
    });
}

} // namespace quillory::platform
