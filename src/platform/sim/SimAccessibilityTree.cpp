#include "platform/sim/SimAccessibilityTree.h"

#include "platform/sim/SimWorkspace.h"

#include "core/Text.h"

#include <algorithm>
#include <thread>
#include <unordered_set>

namespace quillory::sim {

using platform::AXElement;
using platform::AXError;
using platform::AXValue;

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;

// Reads may come from many search workers at once and hold the lock only briefly, so a reader spins for it
// rather than sleeping in the kernel, which would cost more than the read itself.
std::unique_lock<std::recursive_mutex> readLock(std::recursive_mutex& mutex) {
    std::unique_lock lock(mutex, std::try_to_lock);
    while (!lock.owns_lock()) {
        std::this_thread::yield();
        lock.try_lock();
    }
    return lock;
}

std::vector<AXElement> elementsOf(const std::vector<std::uint64_t>& ids) {
    std::vector<AXElement> out;
    out.reserve(ids.size());
    for (auto id : ids) out.emplace_back(id);
    return out;
}
// Attributes every element of its kind supports, which read as "no value" while there is nothing to report.
bool isOptionalAttribute(std::string_view name) {
    return name == "AXFocusedWindow" || name == "AXMainWindow" || name == "AXFocusedUIElement" || name == "AXMenuBar" ||
           name == "AXFocusedApplication";
}
// Texts leave the tree as valid UTF-8, as the real layer's string conversion guarantees.
AXValue validText(AXValue value) {
    if (auto* text = std::get_if<std::string>(&value); text && !text::isValidUtf8(*text)) *text = text::repairUtf8(*text);
    return value;
}
} // namespace

SimAccessibilityTree::SimAccessibilityTree(DesktopModel& model) : model_(model) {}

SimAccessibilityTree::Node* SimAccessibilityTree::node(const AXElement& element) {
    auto it = nodes_.find(element.identity());
    return it == nodes_.end() ? nullptr : &it->second;
}

const SimAccessibilityTree::Node* SimAccessibilityTree::node(const AXElement& element) const {
    auto it = nodes_.find(element.identity());
    return it == nodes_.end() ? nullptr : &it->second;
}

std::optional<AXError> SimAccessibilityTree::unusable(const AXElement& element) const {
    if (!trusted_) return AXError::apiDisabled;
    if (!element) return AXError::illegalArgument;
    if (element.identity() == systemWideId) return std::nullopt;
    for (auto& [pid, id] : deadPidHandles_)
        if (id == element.identity()) return AXError::cannotComplete;
    auto* n = node(element);
    if (!n) return AXError::invalidUIElement;
    if (n->app == noApp || !model_.apps[n->app]->running) return AXError::invalidUIElement;
    if (n->window) {
        auto w = model_.windows.find(*n->window);
        if (w == model_.windows.end() || w->second.closed) return AXError::invalidUIElement;
    }
    return std::nullopt;
}

// ---- AccessibilityTree ----

bool SimAccessibilityTree::isSecureTextFocused() {
    Lock lock(model_.mutex);
    if (!model_.frontmost) return false;
    const auto& front = *model_.apps[*model_.frontmost];
    auto node = nodes_.find(front.focusedElement);
    if (!front.focusedElement || node == nodes_.end()) return false;
    auto subrole = node->second.values.find("AXSubrole");
    return subrole != node->second.values.end() && subrole->second == platform::AXValue(std::string("AXSecureTextField"));
}

bool SimAccessibilityTree::isProcessTrusted(bool prompt) {
    Lock lock(model_.mutex);
    if (prompt && !trusted_) ++prompts_;
    return trusted_;
}

AXElement SimAccessibilityTree::systemWide() { return handle(systemWideId); }

AXElement SimAccessibilityTree::application(platform::Pid pid) {
    Lock lock(model_.mutex);
    if (auto app = model_.appIndexByPid(pid)) return appElement(*app);
    auto [it, inserted] = deadPidHandles_.try_emplace(pid, 0);
    if (inserted) it->second = nextId_++;
    return handle(it->second);
}

std::expected<platform::Pid, AXError> SimAccessibilityTree::pid(const AXElement& element) {
    waitOutReadLatency();
    auto lock = readLock(model_.mutex);
    if (auto error = unusable(element)) return std::unexpected(*error);
    if (element.identity() == systemWideId) return std::unexpected(AXError::illegalArgument);
    return model_.apps[node(element)->app]->pid;
}

std::expected<AXValue, AXError> SimAccessibilityTree::attribute(const AXElement& element, std::string_view name) {
    waitOutReadLatency();
    auto lock = readLock(model_.mutex);
    if (element.identity() == systemWideId) {
        if (!trusted_) return std::unexpected(AXError::apiDisabled);
        static const Node systemNode;
        if (auto value = lookup(systemWideId, systemNode, name)) return validText(std::move(*value));
        return std::unexpected(isOptionalAttribute(name) ? AXError::noValue : AXError::attributeUnsupported);
    }
    if (auto error = unusable(element)) return std::unexpected(*error);
    auto* n = node(element);
    if (auto counted = n->reads.find(name); counted != n->reads.end())
        ++counted->second;
    else
        n->reads.emplace(std::string(name), 1);
    if (auto f = n->failures.find(name); f != n->failures.end()) return std::unexpected(f->second);
    auto value = lookup(element.identity(), *n, name);
    if (value) return validText(std::move(*value));
    return std::unexpected(isOptionalAttribute(name) ? AXError::noValue : AXError::attributeUnsupported);
}

std::optional<AXValue> SimAccessibilityTree::bound(std::uint64_t id, const Node& n, std::string_view name) const {
    if (id == systemWideId) {
        if (name == "AXRole") return AXValue(std::string("AXSystemWide"));
        if (!model_.frontmost) return std::nullopt;
        auto& front = *model_.apps[*model_.frontmost];
        if (name == "AXFocusedApplication") return AXValue(handle(front.axNode));
        if (name == "AXFocusedUIElement" && front.focusedElement && nodes_.contains(front.focusedElement))
            return AXValue(handle(front.focusedElement));
        return std::nullopt;
    }
    if (n.app == noApp) return std::nullopt;
    auto& app = *model_.apps[n.app];
    if (n.application) {
        if (name == "AXTitle") return AXValue(app.name);
        if (name == "AXFrontmost") return AXValue(model_.frontmost == n.app);
        if (name == "AXHidden") return AXValue(app.hidden);
        std::vector<std::uint64_t> windowNodes;
        for (auto number : model_.windowsOf(n.app)) windowNodes.push_back(model_.windows.at(number).axNode);
        if (name == "AXWindows") return AXValue(elementsOf(windowNodes));
        if (name == "AXChildren") {
            auto all = elementsOf(windowNodes);
            if (auto it = n.values.find("AXChildren"); it != n.values.end())
                if (auto* extra = std::get_if<std::vector<AXElement>>(&it->second)) all.insert(all.end(), extra->begin(), extra->end());
            if (app.menuBar) all.push_back(handle(app.menuBar));
            return AXValue(std::move(all));
        }
        if (name == "AXMenuBar" && app.menuBar) return AXValue(handle(app.menuBar));
        if (name == "AXFocusedWindow" || name == "AXMainWindow") {
            if (auto main = model_.mainWindowOf(n.app)) return AXValue(handle(model_.windows.at(*main).axNode));
            return std::nullopt;
        }
        if (name == "AXFocusedUIElement" && app.focusedElement && nodes_.contains(app.focusedElement))
            return AXValue(handle(app.focusedElement));
        return std::nullopt;
    }
    if (n.window) {
        auto& w = model_.windows.at(*n.window);
        if (name == "AXFrame") return AXValue(w.frame);
        if (name == "AXPosition") return AXValue(w.frame.origin);
        if (name == "AXSize") return AXValue(w.frame.size);
        if (name == "AXTitle") return AXValue(w.title);
        if (name == "AXMinimized") return AXValue(w.minimized);
        bool main = model_.mainWindowOf(n.app) == w.number;
        if (name == "AXMain") return AXValue(main);
        if (name == "AXFocused") return AXValue(main && model_.frontmost == n.app);
        if (name == "AXParent") return AXValue(handle(app.axNode));
        return std::nullopt;
    }
    if (name == "AXFocused") return AXValue(app.focusedElement == id);
    if (name == "AXChildren") return AXValue(std::vector<AXElement>{}); // every element answers, if only with none
    if (name == "AXPosition" || name == "AXSize") {
        auto it = n.values.find("AXFrame");
        if (it == n.values.end()) return std::nullopt;
        if (auto* frame = std::get_if<Rect>(&it->second)) {
            if (name == "AXPosition") return AXValue(frame->origin);
            return AXValue(frame->size);
        }
    }
    return std::nullopt;
}

std::optional<AXValue> SimAccessibilityTree::lookup(std::uint64_t id, const Node& n, std::string_view name) const {
    // Stored values win over derived ones, except for what a window takes from the desktop's window.
    bool windowBound = n.window && (name == "AXFrame" || name == "AXPosition" || name == "AXSize" || name == "AXTitle" ||
                                    name == "AXMinimized" || name == "AXMain" || name == "AXFocused" || name == "AXParent");
    // A test may give an application the menu-bar extras (status items) its tray shows.
    bool appBound = n.application && name != "AXRole" && name != "AXExtrasMenuBar";
    if (!windowBound && !appBound)
        if (auto it = n.values.find(name); it != n.values.end()) return it->second;
    return bound(id, n, name);
}

std::expected<void, AXError> SimAccessibilityTree::setAttribute(const AXElement& element, std::string_view name, const AXValue& value) {
    std::unique_lock lock(model_.mutex);
    if (auto error = unusable(element)) return std::unexpected(*error);
    if (element.identity() == systemWideId) return std::unexpected(AXError::attributeUnsupported);
    auto* n = node(element);
    if (auto f = n->failures.find(name); f != n->failures.end()) return std::unexpected(f->second);
    writes_.push_back({element, std::string(name), value});
    auto& app = *model_.apps[n->app];
    if (n->window) {
        auto number = *n->window;
        if (name == "AXPosition") {
            auto* p = std::get_if<Point>(&value);
            if (!p) return std::unexpected(AXError::illegalArgument);
            moveWindow(number, *p, true);
            return {};
        }
        if (name == "AXSize") {
            auto* s = std::get_if<Size>(&value);
            if (!s) return std::unexpected(AXError::illegalArgument);
            resizeWindow(number, *s, true);
            return {};
        }
        if (name == "AXMinimized" || name == "AXMain" || name == "AXFocused") {
            auto* b = std::get_if<bool>(&value);
            if (!b) return std::unexpected(AXError::illegalArgument);
            auto before = model_.mainWindowOf(n->app);
            if (name == "AXMinimized")
                model_.windows.at(number).minimized = *b;
            else if (*b)
                model_.raise({number});
            noteMainWindowMayHaveChanged(n->app, before);
            return {};
        }
        if (name == "AXFrame" || name == "AXTitle" || name == "AXParent") return std::unexpected(AXError::attributeUnsupported);
        n->values[std::string(name)] = value;
        return {};
    }
    if (n->application) {
        if (name == "AXFrontmost") {
            auto* b = std::get_if<bool>(&value);
            if (!b) return std::unexpected(AXError::illegalArgument);
            if (*b) model_.workspace->activate(app.pid, true);
            return {};
        }
        n->values[std::string(name)] = value;
        return {};
    }
    if (name == "AXPosition" || name == "AXSize" || name == "AXFrame") return std::unexpected(AXError::attributeUnsupported);
    if (name == "AXFocused") {
        auto* b = std::get_if<bool>(&value);
        if (!b) return std::unexpected(AXError::illegalArgument);
        if (*b && app.focusedElement != element.identity()) {
            app.focusedElement = element.identity();
            postNotification(element, "AXFocusedUIElementChanged");
        }
        return {};
    }
    n->values[std::string(name)] = value;
    if (name == "AXValue") postNotification(element, "AXValueChanged");
    return {};
}

std::expected<std::vector<std::string>, AXError> SimAccessibilityTree::actionNames(const AXElement& element) {
    waitOutReadLatency();
    auto lock = readLock(model_.mutex);
    if (auto error = unusable(element)) return std::unexpected(*error);
    if (element.identity() == systemWideId) return std::vector<std::string>{};
    return node(element)->actions;
}

std::expected<void, AXError> SimAccessibilityTree::performAction(const AXElement& element, std::string_view action) {
    Lock lock(model_.mutex);
    if (auto error = unusable(element)) return std::unexpected(*error);
    if (element.identity() == systemWideId) return std::unexpected(AXError::actionUnsupported);
    auto* n = node(element);
    if (auto f = n->actionFailures.find(action); f != n->actionFailures.end()) return std::unexpected(f->second);
    if (std::find(n->actions.begin(), n->actions.end(), action) == n->actions.end()) return std::unexpected(AXError::actionUnsupported);
    ++n->performed[std::string(action)];
    performedActions_.push_back({element, std::string(action)});
    if (n->window && action == "AXRaise") {
        auto before = model_.mainWindowOf(n->app);
        model_.raise({*n->window});
        noteMainWindowMayHaveChanged(n->app, before);
    }
    fireReactions(element, action);
    return {};
}

std::expected<AXElement, AXError> SimAccessibilityTree::elementAtPosition(const AXElement& root, Point point) {
    // A hit-test is a call into the other process like any read.
    waitOutReadLatency();
    Lock lock(model_.mutex);
    if (auto error = unusable(root)) return std::unexpected(*error);
    if (hitTestFailure_) return std::unexpected(*hitTestFailure_);
    std::optional<AXElement> found;
    if (root.identity() == systemWideId)
        found = hitTest(point, std::nullopt);
    else if (node(root)->application)
        found = hitTest(point, node(root)->app);
    else
        return std::unexpected(AXError::illegalArgument);
    if (!found) return std::unexpected(AXError::noValue);
    return *found;
}

std::expected<platform::ObserverId, AXError> SimAccessibilityTree::createObserver(platform::Pid pid, platform::AXObserverCallback callback) {
    Lock lock(model_.mutex);
    if (!trusted_) return std::unexpected(AXError::apiDisabled);
    if (nextObserverFailure_) {
        auto error = *nextObserverFailure_;
        nextObserverFailure_.reset();
        return std::unexpected(error);
    }
    if (!model_.appIndexByPid(pid) || !callback) return std::unexpected(AXError::illegalArgument);
    auto id = nextObserver_++;
    observers_[id] = Observer{pid, std::move(callback), {}};
    return id;
}

std::expected<void, AXError> SimAccessibilityTree::addNotification(platform::ObserverId observer, const AXElement& element,
                                                                   std::string_view name) {
    Lock lock(model_.mutex);
    if (!trusted_) return std::unexpected(AXError::apiDisabled);
    auto it = observers_.find(observer);
    if (it == observers_.end()) return std::unexpected(AXError::invalidUIElementObserver);
    if (auto error = unusable(element)) return std::unexpected(*error);
    auto* n = node(element);
    if (!n || model_.apps[n->app]->pid != it->second.pid) return std::unexpected(AXError::illegalArgument);
    if (auto f = notificationFailures_.find(name); f != notificationFailures_.end()) return std::unexpected(f->second);
    if (!it->second.registrations.emplace(element.identity(), std::string(name)).second)
        return std::unexpected(AXError::notificationAlreadyRegistered);
    return {};
}

void SimAccessibilityTree::removeObserver(platform::ObserverId observer) {
    Lock lock(model_.mutex);
    observers_.erase(observer);
}

std::size_t SimAccessibilityTree::observerCount() const {
    Lock lock(model_.mutex);
    return observers_.size();
}

// ---- building ----

AXElement SimAccessibilityTree::appElement(std::size_t app) {
    Lock lock(model_.mutex);
    auto& state = *model_.apps.at(app);
    if (!state.axNode) {
        state.axNode = nextId_++;
        Node n;
        n.app = app;
        n.application = true;
        n.values["AXRole"] = std::string("AXApplication");
        nodes_.emplace(state.axNode, std::move(n));
    }
    return handle(state.axNode);
}

AXElement SimAccessibilityTree::createElement(std::size_t app, const AXElement& parent, std::string role) {
    Lock lock(model_.mutex);
    auto id = nextId_++;
    Node n;
    n.app = app;
    n.values["AXRole"] = std::move(role);
    if (parent) n.values["AXParent"] = parent;
    nodes_.emplace(id, std::move(n));
    if (auto* p = node(parent)) {
        auto& slot = p->values["AXChildren"];
        if (!std::holds_alternative<std::vector<AXElement>>(slot)) slot = std::vector<AXElement>{};
        std::get<std::vector<AXElement>>(slot).push_back(handle(id));
    }
    return handle(id);
}

AXElement SimAccessibilityTree::createWindowElement(std::size_t app, std::int64_t windowNumber) {
    Lock lock(model_.mutex);
    auto id = nextId_++;
    Node n;
    n.app = app;
    n.window = windowNumber;
    n.values["AXRole"] = std::string("AXWindow");
    n.values["AXSubrole"] = std::string("AXStandardWindow");
    n.actions = {"AXRaise"};
    nodes_.emplace(id, std::move(n));
    return handle(id);
}

void SimAccessibilityTree::setValue(const AXElement& element, std::string_view name, AXValue value) {
    Lock lock(model_.mutex);
    auto* n = node(element);
    if (!n) return;
    if (n->window) {
        auto& w = model_.windows.at(*n->window);
        if (name == "AXFrame") {
            if (auto* r = std::get_if<Rect>(&value)) {
                moveWindow(w.number, r->origin, false);
                resizeWindow(w.number, r->size, false);
            }
            return;
        }
        if (name == "AXPosition") {
            if (auto* p = std::get_if<Point>(&value)) moveWindow(w.number, *p, false);
            return;
        }
        if (name == "AXSize") {
            if (auto* s = std::get_if<Size>(&value)) resizeWindow(w.number, *s, false);
            return;
        }
        if (name == "AXTitle") {
            if (auto* t = std::get_if<std::string>(&value)) w.title = *t;
            return;
        }
        if (name == "AXMinimized") {
            if (auto* b = std::get_if<bool>(&value)) w.minimized = *b;
            return;
        }
    }
    n->values[std::string(name)] = std::move(value);
}

void SimAccessibilityTree::removeValue(const AXElement& element, std::string_view name) {
    Lock lock(model_.mutex);
    if (auto* n = node(element)) {
        if (auto it = n->values.find(name); it != n->values.end()) n->values.erase(it);
    }
}

void SimAccessibilityTree::failAttribute(const AXElement& element, std::string_view name, AXError error) {
    Lock lock(model_.mutex);
    if (auto* n = node(element)) n->failures[std::string(name)] = error;
}

void SimAccessibilityTree::clearFailure(const AXElement& element, std::string_view name) {
    Lock lock(model_.mutex);
    if (auto* n = node(element))
        if (auto it = n->failures.find(name); it != n->failures.end()) n->failures.erase(it);
}

void SimAccessibilityTree::setActions(const AXElement& element, std::vector<std::string> actions) {
    Lock lock(model_.mutex);
    if (auto* n = node(element)) n->actions = std::move(actions);
}

void SimAccessibilityTree::failAction(const AXElement& element, std::string_view action, AXError error) {
    Lock lock(model_.mutex);
    if (auto* n = node(element)) n->actionFailures[std::string(action)] = error;
}

void SimAccessibilityTree::on(const AXElement& element, std::string_view action, std::function<void()> reaction, Duration delay) {
    Lock lock(model_.mutex);
    if (auto* n = node(element)) n->reactions[std::string(action)].push_back({std::move(reaction), delay});
}

void SimAccessibilityTree::setTimeline(const AXElement& element, std::string_view name, std::vector<std::pair<Duration, AXValue>> steps) {
    for (auto& [at, value] : steps)
        model_.loop.postAfter(at, [this, element, key = std::string(name), v = std::move(value)] { setValue(element, key, v); });
}

void SimAccessibilityTree::removeElement(const AXElement& element) {
    Lock lock(model_.mutex);
    auto* n = node(element);
    if (!n) return;
    if (auto it = n->values.find("AXParent"); it != n->values.end())
        if (auto* parent = std::get_if<AXElement>(&it->second))
            if (auto* p = node(*parent))
                if (auto c = p->values.find("AXChildren"); c != p->values.end())
                    if (auto* list = std::get_if<std::vector<AXElement>>(&c->second)) std::erase(*list, element);
    std::vector<std::uint64_t> pending{element.identity()};
    std::unordered_set<std::uint64_t> seen;
    while (!pending.empty()) {
        auto id = pending.back();
        pending.pop_back();
        if (!seen.insert(id).second || id == systemWideId) continue;
        auto it = nodes_.find(id);
        if (it == nodes_.end() || it->second.application) continue;
        if (auto c = it->second.values.find("AXChildren"); c != it->second.values.end())
            if (auto* list = std::get_if<std::vector<AXElement>>(&c->second))
                for (auto& child : *list) pending.push_back(child.identity());
        nodes_.erase(it);
    }
}

// ---- switches ----

void SimAccessibilityTree::setTrusted(bool trusted) {
    Lock lock(model_.mutex);
    trusted_ = trusted;
}

int SimAccessibilityTree::trustPrompts() const {
    Lock lock(model_.mutex);
    return prompts_;
}

void SimAccessibilityTree::failNextObserverCreation(AXError error) {
    Lock lock(model_.mutex);
    nextObserverFailure_ = error;
}

void SimAccessibilityTree::failNotification(std::string_view name, AXError error) {
    Lock lock(model_.mutex);
    notificationFailures_[std::string(name)] = error;
}

void SimAccessibilityTree::failElementAtPosition(std::optional<AXError> error) {
    Lock lock(model_.mutex);
    hitTestFailure_ = error;
}

void SimAccessibilityTree::setReadLatency(Duration latency) {
    readLatencyNanoseconds_ = std::chrono::duration_cast<std::chrono::nanoseconds>(latency).count();
}

// Spins rather than sleeps: a sleep this short overshoots by the scheduler's timer slack, many times over.
void SimAccessibilityTree::waitOutReadLatency() const {
    const std::int64_t latency = readLatencyNanoseconds_.load(std::memory_order_relaxed);
    if (latency <= 0) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(latency);
    while (std::chrono::steady_clock::now() < until) {
    }
}

void SimAccessibilityTree::postNotification(const AXElement& element, std::string_view name) {
    Lock lock(model_.mutex);
    auto* n = node(element);
    if (!n || n->app == noApp) return;
    auto& app = *model_.apps[n->app];
    if (!app.running) return;
    std::pair<std::uint64_t, std::string> onElement{element.identity(), std::string(name)};
    std::pair<std::uint64_t, std::string> onApp{app.axNode, std::string(name)};
    for (auto& [id, observer] : observers_) {
        if (observer.pid != app.pid) continue;
        if (!observer.registrations.contains(onElement) && !observer.registrations.contains(onApp)) continue;
        model_.loop.post([this, id, element, key = std::string(name)] {
            platform::AXObserverCallback callback;
            {
                Lock inner(model_.mutex);
                auto it = observers_.find(id);
                if (it == observers_.end()) return; // removed since the notification was posted
                callback = it->second.callback;
            }
            callback(element, key);
        });
    }
}

// ---- inspection ----

int SimAccessibilityTree::count(const AXElement& element, std::map<std::string, int, std::less<>> Node::*counts,
                                std::string_view key) const {
    Lock lock(model_.mutex);
    auto* n = node(element);
    if (!n) return 0;
    auto& table = n->*counts;
    auto it = table.find(key);
    return it == table.end() ? 0 : it->second;
}

int SimAccessibilityTree::readCount(const AXElement& element, std::string_view name) const { return count(element, &Node::reads, name); }

int SimAccessibilityTree::actionCount(const AXElement& element, std::string_view action) const {
    return count(element, &Node::performed, action);
}

std::vector<AXWrite> SimAccessibilityTree::writes() const {
    Lock lock(model_.mutex);
    return writes_;
}

std::vector<AXActionRecord> SimAccessibilityTree::performedActions() const {
    Lock lock(model_.mutex);
    return performedActions_;
}

std::optional<AXValue> SimAccessibilityTree::peek(const AXElement& element, std::string_view name) const {
    Lock lock(model_.mutex);
    if (element.identity() == systemWideId) return lookup(systemWideId, Node{}, name);
    auto* n = node(element);
    if (!n) return std::nullopt;
    return lookup(element.identity(), *n, name);
}

std::optional<std::size_t> SimAccessibilityTree::appOf(const AXElement& element) const {
    Lock lock(model_.mutex);
    auto* n = node(element);
    if (!n || n->app == noApp) return std::nullopt;
    return n->app;
}

// ---- geometry ----

std::vector<AXElement> SimAccessibilityTree::children(std::uint64_t id) const {
    auto it = nodes_.find(id);
    if (it == nodes_.end()) return {};
    auto value = lookup(id, it->second, "AXChildren");
    if (!value) return {};
    if (auto* list = std::get_if<std::vector<AXElement>>(&*value)) return *list;
    return {};
}

std::optional<Rect> SimAccessibilityTree::frameOf(std::uint64_t id) const {
    auto it = nodes_.find(id);
    if (it == nodes_.end()) return std::nullopt;
    auto value = lookup(id, it->second, "AXFrame");
    if (!value) return std::nullopt;
    if (auto* r = std::get_if<Rect>(&*value)) return *r;
    return std::nullopt;
}

std::optional<AXElement> SimAccessibilityTree::deepest(std::uint64_t id, Point point) const {
    std::unordered_set<std::uint64_t> seen{id};
    std::uint64_t current = id;
    for (std::size_t depth = 0; depth < platform::maximumTreeWalkSteps; ++depth) {
        std::optional<std::uint64_t> next;
        for (auto& child : children(current)) {
            if (seen.contains(child.identity())) continue;
            auto frame = frameOf(child.identity());
            if (frame && frame->contains(point)) {
                next = child.identity();
                break;
            }
        }
        if (!next) break;
        seen.insert(*next);
        current = *next;
    }
    return handle(current);
}

std::optional<AXElement> SimAccessibilityTree::hitTest(Point point, std::optional<std::size_t> app) const {
    Lock lock(model_.mutex);
    auto tryNode = [&](std::uint64_t id) -> std::optional<AXElement> {
        if (!id || !nodes_.contains(id)) return std::nullopt;
        auto frame = frameOf(id);
        if (!frame || !frame->contains(point)) return std::nullopt;
        return deepest(id, point);
    };
    auto overlays = [&](std::size_t index) -> std::optional<AXElement> {
        auto& state = *model_.apps[index];
        if (!state.running || state.hidden) return std::nullopt;
        if (auto hit = tryNode(state.menuBar)) return hit;
        auto it = nodes_.find(state.axNode);
        if (it == nodes_.end()) return std::nullopt;
        if (auto c = it->second.values.find("AXChildren"); c != it->second.values.end())
            if (auto* extra = std::get_if<std::vector<AXElement>>(&c->second))
                for (auto& child : *extra)
                    if (auto hit = tryNode(child.identity())) return hit;
        return std::nullopt;
    };
    if (app) {
        if (auto hit = overlays(*app)) return hit;
    } else {
        // The menu bar shows the frontmost app's menus; other apps' app-level UI (such as the Dock) floats above windows.
        if (model_.frontmost)
            if (auto hit = tryNode(model_.apps[*model_.frontmost]->menuBar)) return hit;
        for (std::size_t i = 0; i < model_.apps.size(); ++i) {
            auto& state = *model_.apps[i];
            if (!state.running || state.hidden) continue;
            if (auto it = nodes_.find(state.axNode); it != nodes_.end())
                if (auto c = it->second.values.find("AXChildren"); c != it->second.values.end())
                    if (auto* extra = std::get_if<std::vector<AXElement>>(&c->second))
                        for (auto& child : *extra)
                            if (auto hit = tryNode(child.identity())) return hit;
        }
    }
    for (auto number : model_.zOrder) {
        auto& w = model_.windows.at(number);
        if (app && w.app != *app) continue;
        if (!model_.isWindowVisible(w) || !w.frame.contains(point)) continue;
        return deepest(w.axNode, point);
    }
    return std::nullopt;
}

void SimAccessibilityTree::fireReactions(const AXElement& element, std::string_view action) {
    Lock lock(model_.mutex);
    auto* n = node(element);
    if (!n) return;
    auto it = n->reactions.find(action);
    if (it == n->reactions.end()) return;
    for (auto& reaction : it->second) {
        if (reaction.delay > Duration::zero())
            model_.loop.postAfter(reaction.delay, reaction.run);
        else
            model_.loop.post(reaction.run);
    }
}

void SimAccessibilityTree::shiftSubtree(std::uint64_t id, double dx, double dy) {
    std::vector<std::uint64_t> pending;
    for (auto& child : children(id)) pending.push_back(child.identity());
    std::unordered_set<std::uint64_t> seen{id};
    while (!pending.empty()) {
        auto current = pending.back();
        pending.pop_back();
        if (!seen.insert(current).second) continue;
        auto it = nodes_.find(current);
        if (it == nodes_.end() || it->second.window || it->second.application) continue;
        if (auto f = it->second.values.find("AXFrame"); f != it->second.values.end())
            if (auto* frame = std::get_if<Rect>(&f->second)) {
                frame->origin.x += dx;
                frame->origin.y += dy;
            }
        for (auto& child : children(current)) pending.push_back(child.identity());
    }
}

void SimAccessibilityTree::moveWindow(std::int64_t number, Point origin, bool notify) {
    Lock lock(model_.mutex);
    auto it = model_.windows.find(number);
    if (it == model_.windows.end()) return;
    auto& w = it->second;
    double dx = origin.x - w.frame.origin.x, dy = origin.y - w.frame.origin.y;
    w.frame.origin = origin;
    shiftSubtree(w.axNode, dx, dy);
    if (notify) postNotification(handle(w.axNode), "AXWindowMoved");
}

void SimAccessibilityTree::resizeWindow(std::int64_t number, Size size, bool notify) {
    Lock lock(model_.mutex);
    auto it = model_.windows.find(number);
    if (it == model_.windows.end()) return;
    it->second.frame.size = size;
    if (notify) postNotification(handle(it->second.axNode), "AXWindowResized");
}

void SimAccessibilityTree::noteMainWindowMayHaveChanged(std::size_t app, std::optional<std::int64_t> previousMain) {
    Lock lock(model_.mutex);
    auto now = model_.mainWindowOf(app);
    if (!now || now == previousMain) return;
    auto window = handle(model_.windows.at(*now).axNode);
    postNotification(window, "AXMainWindowChanged");
    if (model_.frontmost == app) postNotification(window, "AXFocusedWindowChanged");
}

} // namespace quillory::sim
