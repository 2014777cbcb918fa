#pragma once

#include "platform/AccessibilityTree.h"
#include "platform/sim/DesktopModel.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory::sim {

struct AXWrite {
    platform::AXElement element;
    std::string name;
    platform::AXValue value;
    friend bool operator==(const AXWrite&, const AXWrite&) = default;
};

struct AXActionRecord {
    platform::AXElement element;
    std::string action;
    friend bool operator==(const AXActionRecord&, const AXActionRecord&) = default;
};

// The Accessibility trees of the simulated apps. Window elements are bound to the desktop's windows, so
// their frame, title and order are the ones the window list and hit-testing use. The attributes "AXRole",
// "AXChildren" and "AXParent" are ordinary values, so tests can build self-children and parent cycles.
class SimAccessibilityTree final : public platform::AccessibilityTree {
public:
    static constexpr std::size_t noApp = std::numeric_limits<std::size_t>::max();

    explicit SimAccessibilityTree(DesktopModel& model);

    // AccessibilityTree
    bool isProcessTrusted(bool prompt = false) override;
    // The frontmost application's focused element has the subrole "AXSecureTextField".
    bool isSecureTextFocused() override;
    platform::AXElement systemWide() override;
    platform::AXElement application(platform::Pid pid) override;
    std::expected<platform::Pid, platform::AXError> pid(const platform::AXElement& element) override;
    std::expected<platform::AXValue, platform::AXError> attribute(const platform::AXElement& element, std::string_view name) override;
    std::expected<void, platform::AXError> setAttribute(const platform::AXElement& element, std::string_view name,
                                                        const platform::AXValue& value) override;
    std::expected<std::vector<std::string>, platform::AXError> actionNames(const platform::AXElement& element) override;
    std::expected<void, platform::AXError> performAction(const platform::AXElement& element, std::string_view action) override;
    std::expected<platform::AXElement, platform::AXError> elementAtPosition(const platform::AXElement& root, Point point) override;
    std::expected<platform::ObserverId, platform::AXError> createObserver(platform::Pid pid, platform::AXObserverCallback callback) override;
    std::expected<void, platform::AXError> addNotification(platform::ObserverId observer, const platform::AXElement& element,
                                                           std::string_view name) override;
    void removeObserver(platform::ObserverId observer) override;

    // Building (the desktop and tests).
    platform::AXElement appElement(std::size_t app);
    // A new element under `parent` (appended to its "AXChildren"), owned by the app.
    platform::AXElement createElement(std::size_t app, const platform::AXElement& parent, std::string role);
    platform::AXElement createWindowElement(std::size_t app, std::int64_t windowNumber);
    // Sets a value as the app itself would: no call is counted and no observer is told. On a window
    // element "AXFrame", "AXPosition", "AXSize", "AXTitle" and "AXMinimized" change the window.
    void setValue(const platform::AXElement& element, std::string_view name, platform::AXValue value);
    void removeValue(const platform::AXElement& element, std::string_view name);
    // Reads and writes of the attribute fail with `error` until cleared; "noValue" makes it absent.
    void failAttribute(const platform::AXElement& element, std::string_view name, platform::AXError error);
    void setAbsent(const platform::AXElement& element, std::string_view name) { failAttribute(element, name, platform::AXError::noValue); }
    void clearFailure(const platform::AXElement& element, std::string_view name);
    void setActions(const platform::AXElement& element, std::vector<std::string> actions);
    void failAction(const platform::AXElement& element, std::string_view action, platform::AXError error);
    // Runs `reaction` on the main queue, `delay` after the action is performed (or after a click for "click").
    void on(const platform::AXElement& element, std::string_view action, std::function<void()> reaction, Duration delay = {});
    // Sets the attribute to each value at its time from now.
    void setTimeline(const platform::AXElement& element, std::string_view name, std::vector<std::pair<Duration, platform::AXValue>> steps);
    // Makes the element and everything under it invalid, as when its UI goes away.
    void removeElement(const platform::AXElement& element);

    // Switches and scripted failures.
    void setTrusted(bool trusted);
    int trustPrompts() const;
    void failNextObserverCreation(platform::AXError error);
    void failNotification(std::string_view name, platform::AXError error);
    // While set, every elementAtPosition fails with the error.
    void failElementAtPosition(std::optional<platform::AXError> error);
    // For benchmarks: every read (`attribute`, `actionNames`, `pid`, `elementAtPosition`) takes this long before it
    // answers, as a call into another process would. Readers on several threads wait side by side, outside the
    // tree's lock.
    void setReadLatency(Duration latency);

    // The desktop's notifications; delivered to matching observers as main-queue tasks.
    void postNotification(const platform::AXElement& element, std::string_view name);

    // Inspection.
    int readCount(const platform::AXElement& element, std::string_view name) const;
    int actionCount(const platform::AXElement& element, std::string_view action) const;
    std::vector<AXWrite> writes() const;
    std::vector<AXActionRecord> performedActions() const;
    // The value as stored or bound, without counting and ignoring scripted failures.
    std::optional<platform::AXValue> peek(const platform::AXElement& element, std::string_view name) const;
    std::optional<std::size_t> appOf(const platform::AXElement& element) const;
    // Observers made and not yet removed.
    std::size_t observerCount() const;

    // The desktop's own hit-test: the deepest element at the point, in z-order, ignoring scripted failures.
    // With `app`, only that app's UI is searched.
    std::optional<platform::AXElement> hitTest(Point point, std::optional<std::size_t> app) const;
    // Runs the reactions scripted for the element's action.
    void fireReactions(const platform::AXElement& element, std::string_view action);
    // Moves a window and every element under it by the same amount.
    void moveWindow(std::int64_t number, Point origin, bool notify);
    void resizeWindow(std::int64_t number, Size size, bool notify);
    // Recomputes main and focus after the z-order of an app changed; posts the notifications.
    void noteMainWindowMayHaveChanged(std::size_t app, std::optional<std::int64_t> previousMain);

private:
    struct Reaction {
        std::function<void()> run;
        Duration delay{};
    };
    struct Node {
        std::size_t app = noApp;
        bool application = false;
        std::optional<std::int64_t> window;
        std::map<std::string, platform::AXValue, std::less<>> values;
        std::map<std::string, platform::AXError, std::less<>> failures;
        std::vector<std::string> actions;
        std::map<std::string, platform::AXError, std::less<>> actionFailures;
        std::map<std::string, std::vector<Reaction>, std::less<>> reactions;
        std::map<std::string, int, std::less<>> reads, performed;
    };
    struct Observer {
        platform::Pid pid = 0;
        platform::AXObserverCallback callback;
        std::set<std::pair<std::uint64_t, std::string>> registrations;
    };

    Node* node(const platform::AXElement& element);
    const Node* node(const platform::AXElement& element) const;
    // The error a client call on this element gets before anything else is looked at, if any.
    std::optional<platform::AXError> unusable(const platform::AXElement& element) const;
    std::optional<platform::AXValue> bound(std::uint64_t id, const Node& n, std::string_view name) const;
    std::optional<platform::AXValue> lookup(std::uint64_t id, const Node& n, std::string_view name) const;
    std::vector<platform::AXElement> children(std::uint64_t id) const;
    std::optional<Rect> frameOf(std::uint64_t id) const;
    std::optional<platform::AXElement> deepest(std::uint64_t id, Point point) const;
    void shiftSubtree(std::uint64_t id, double dx, double dy);
    void waitOutReadLatency() const;
    int count(const platform::AXElement& element, std::map<std::string, int, std::less<>> Node::*counts, std::string_view key) const;
    platform::AXElement handle(std::uint64_t id) const { return platform::AXElement(id); }

    DesktopModel& model_;
    std::map<std::uint64_t, Node> nodes_;
    std::uint64_t nextId_ = 2;
    static constexpr std::uint64_t systemWideId = 1;
    std::map<platform::Pid, std::uint64_t> deadPidHandles_;
    bool trusted_ = true;
    int prompts_ = 0;
    std::optional<platform::AXError> nextObserverFailure_;
    std::map<std::string, platform::AXError, std::less<>> notificationFailures_;
    std::optional<platform::AXError> hitTestFailure_;
    std::atomic<std::int64_t> readLatencyNanoseconds_{0};
    std::map<platform::ObserverId, Observer> observers_;
    platform::ObserverId nextObserver_ = 1;
    std::vector<AXWrite> writes_;
    std::vector<AXActionRecord> performedActions_;
};

} // namespace quillory::sim
