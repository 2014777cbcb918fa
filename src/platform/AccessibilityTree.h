#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

namespace quillory::platform {

enum class AXError {
    failure,
    illegalArgument,
    invalidUIElement,
    invalidUIElementObserver,
    cannotComplete,
    attributeUnsupported,
    actionUnsupported,
    notificationUnsupported,
    notImplemented,
    notificationAlreadyRegistered,
    notificationNotRegistered,
    apiDisabled,
    noValue,
    parameterizedAttributeUnsupported,
    notEnoughPrecision,
};

constexpr std::string_view name(AXError error) {
    switch (error) {
    case AXError::failure: return "failure";
    case AXError::illegalArgument: return "illegalArgument";
    case AXError::invalidUIElement: return "invalidUIElement";
    case AXError::invalidUIElementObserver: return "invalidUIElementObserver";
    case AXError::cannotComplete: return "cannotComplete";
    case AXError::attributeUnsupported: return "attributeUnsupported";
    case AXError::actionUnsupported: return "actionUnsupported";
    case AXError::notificationUnsupported: return "notificationUnsupported";
    case AXError::notImplemented: return "notImplemented";
    case AXError::notificationAlreadyRegistered: return "notificationAlreadyRegistered";
    case AXError::notificationNotRegistered: return "notificationNotRegistered";
    case AXError::apiDisabled: return "apiDisabled";
    case AXError::noValue: return "noValue";
    case AXError::parameterizedAttributeUnsupported: return "parameterizedAttributeUnsupported";
    case AXError::notEnoughPrecision: return "notEnoughPrecision";
    }
    return "unknown";
}

// A handle on another application's UI element. Handles are compared by identity: two handles made
// separately for one element are equal. A default-made handle refers to nothing.
class AXElement {
public:
    AXElement() = default;
    // Only a tree implementation mints identities.
    explicit AXElement(std::uint64_t identity) : identity_(identity) {}
    std::uint64_t identity() const { return identity_; }
    explicit operator bool() const { return identity_ != 0; }
    friend bool operator==(const AXElement&, const AXElement&) = default;

private:
    std::uint64_t identity_ = 0;
};

using AXValue = std::variant<std::string, bool, std::int64_t, double, Point, Size, Rect, Url, AXElement, std::vector<AXElement>>;

using ObserverId = std::int64_t;
using AXObserverCallback = std::function<void(AXElement element, std::string notification)>;

// Other applications' user interfaces. `attribute`, `actionNames` and `pid` may be called from any
// thread; every other call belongs on the main queue, where observer callbacks also arrive. Text values
// come out as valid UTF-8, invalid sequences replaced by U+FFFD.
class AccessibilityTree {
public:
    virtual ~AccessibilityTree() = default;
    virtual bool isProcessTrusted(bool prompt = false) = 0;
    // True when the tree hears of every change of `isProcessTrusted` itself: it then calls `changed` on the main
    // queue after each (until `stopWatchingTrust`), and its caller need not poll. A tree that cannot tell says false.
    virtual bool watchTrust(std::function<void()> changed) {
        (void)changed;
        return false;
    }
    virtual void stopWatchingTrust() {}
    virtual AXElement systemWide() = 0;
    virtual AXElement application(Pid pid) = 0;
    virtual std::expected<Pid, AXError> pid(const AXElement& element) = 0;
    virtual std::expected<AXValue, AXError> attribute(const AXElement& element, std::string_view name) = 0;
    virtual std::expected<void, AXError> setAttribute(const AXElement& element, std::string_view name, const AXValue& value) = 0;
    virtual std::expected<std::vector<std::string>, AXError> actionNames(const AXElement& element) = 0;
    virtual std::expected<void, AXError> performAction(const AXElement& element, std::string_view action) = 0;
    // Top-left point; from the system-wide element the whole screen is searched.
    virtual std::expected<AXElement, AXError> elementAtPosition(const AXElement& root, Point point) = 0;
    virtual std::expected<ObserverId, AXError> createObserver(Pid pid, AXObserverCallback callback) = 0;
    virtual std::expected<void, AXError> addNotification(ObserverId observer, const AXElement& element, std::string_view name) = 0;
    virtual void removeObserver(ObserverId observer) = 0;
    // Whether the element with the keyboard focus is a secure text field (a password entry), as the tree last
    // heard from the toolkits' focus changes; false where it cannot tell. Cheap enough to ask on every key event.
    virtual bool isSecureTextFocused() { return false; }
    // Reads the element with the keyboard focus afresh, so that the answer above does not wait for the next
    // focus change (a password field may have had the focus all along).
    virtual void readFocusedElement() {}
    // A mouse button went down at `point` (top-left): the focus may move there before the toolkit says so.
    // Whether keys typed from now on may be secret, with what is at the point taken into account: a secure text
    // field there, or an element that cannot be read, counts as the focus.
    virtual bool isSecureTextAfterPress(Point point) {
        (void)point;
        return isSecureTextFocused();
    }
};

// Trees come from other processes, so a walk may meet cycles; every walk stops after this many steps.
inline constexpr std::size_t maximumTreeWalkSteps = 256;

struct ParentChain {
    std::vector<AXElement> elements; // the start element first, then each parent
    bool cycle = false;              // stopped at an element already visited
    bool truncated = false;          // stopped at the step limit
};

// Follows "AXParent" from `start` until the chain ends, loops back or reaches the step limit.
inline ParentChain parentChain(AccessibilityTree& tree, const AXElement& start, std::size_t limit = maximumTreeWalkSteps) {
    ParentChain chain;
    std::unordered_set<std::uint64_t> seen;
    AXElement current = start;
    while (current) {
        if (!seen.insert(current.identity()).second) {
            chain.cycle = true;
            break;
        }
        if (chain.elements.size() >= limit) {
            chain.truncated = true;
            break;
        }
        chain.elements.push_back(current);
        auto parent = tree.attribute(current, "AXParent");
        if (!parent) break;
        auto* next = std::get_if<AXElement>(&*parent);
        if (!next) break;
        current = *next;
    }
    return chain;
}

} // namespace quillory::platform

template <>
struct std::hash<quillory::platform::AXElement> {
    std::size_t operator()(const quillory::platform::AXElement& e) const noexcept { return std::hash<std::uint64_t>{}(e.identity()); }
};
