#pragma once

#include "core/Queue.h"
#include "input/SystemEvent.h"
#include "platform/EventTapHost.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace quillory {

class LogSink;

namespace platform {
class AccessibilityTree;
} // namespace platform

// The type mask a set of categories stands for: `all` sets every bit, `mouseMoved` none.
std::uint64_t eventMask(const std::vector<SystemEventCategory>& categories);

// Sent once to an exclusive callback that is being replaced.
struct ListenerTerminated {
    friend bool operator==(ListenerTerminated, ListenerTerminated) { return true; }
};

// What an exclusive callback receives: an event record, or notice that it has been replaced.
using ExclusiveCallbackMessage = std::variant<std::shared_ptr<SystemEvent>, ListenerTerminated>;

using SystemEventCallback = std::function<void(const std::shared_ptr<SystemEvent>&)>;
using SystemEventConsumingCallback = std::function<EventConsumptionStatus(const std::shared_ptr<SystemEvent>&)>;
using ExclusiveCallback = std::function<EventConsumptionStatus(const ExclusiveCallbackMessage&)>;
// Undoes one registration. It acts on its first call only.
using EventCallbackRemover = std::function<void()>;
// Turns one raw event into its record; never fails.
using SystemEventBuilder = std::function<std::shared_ptr<SystemEvent>(const platform::RawEvent&)>;

// The one owner of the system-wide input taps. Key and flags events are handed to the callbacks inside the
// tap, so a consuming callback may swallow them; mouse events are passed on at once and handed out in a later
// main-queue turn. Categories decide only which taps run: every callback sees every event an enabled tap
// delivers. Main queue only.
class SystemEventListener {
public:
    // Creates the three taps disabled and starts the 1.0 s Accessibility-trust poll.
    SystemEventListener(platform::EventTapHost& taps, platform::AccessibilityTree& accessibility, RunLoop& mainQueue,
                        LogSink& log, SystemEventBuilder systemEvent);
    ~SystemEventListener();
    SystemEventListener(const SystemEventListener&) = delete;
    SystemEventListener& operator=(const SystemEventListener&) = delete;

    void retainEventCategories(const std::vector<SystemEventCategory>& categories);
    void releaseEventCategories(const std::vector<SystemEventCategory>& categories);
    EventCallbackRemover addEventCallback(std::vector<SystemEventCategory> categories, SystemEventCallback callback);
    EventCallbackRemover addEventConsumingCallback(std::vector<SystemEventCategory> categories,
                                                   SystemEventConsumingCallback callback);
    // Retains no category: the callback sees only what other registrations switch on. While one is installed the
    // taps are told that every key press may be swallowed.
    EventCallbackRemover setExclusiveCallback(ExclusiveCallback callback);
    // Where the system must be told beforehand which key presses a consuming callback may swallow, the owner of
    // those keys names them through this, each call replacing that owner's last set; every setter is an owner
    // of its own, and the taps hear the union of all owners' sets. It does nothing once the listener is gone.
    std::function<void(std::vector<platform::KeyChord>)> swallowableKeysSetter();
    void updateEventTaps();
    void disableEventTaps();
    EventConsumptionStatus handleEvent(const std::shared_ptr<SystemEvent>& record);

    // 0 for a category never retained.
    std::int64_t retainCount(SystemEventCategory category) const;
    std::optional<platform::TapId> keyEventTap() const { return keyEventTap_; }
    std::optional<platform::TapId> mouseEventTap() const { return mouseEventTap_; }
    std::optional<platform::TapId> flagsEventTap() const { return flagsEventTap_; }
    bool hasExclusiveCallback() const { return static_cast<bool>(exclusiveCallback_); }

private:
    template <class Callback> struct Entry {
        std::int64_t id;
        Callback callback;
    };
    // Copied on change, so a pass iterates the table as it was when the pass began.
    template <class Callback> using Table = std::shared_ptr<const std::vector<Entry<Callback>>>;

    template <class Callback> static void insert(Table<Callback>& table, std::int64_t id, Callback callback);
    template <class Callback> static void erase(Table<Callback>& table, std::int64_t id);
    template <class Callback>
    EventCallbackRemover addCallback(Table<Callback>& table, std::vector<SystemEventCategory> categories,
                                     Callback callback);

    void removeExclusiveCallback(std::int64_t id);
    void swallowAllKeysWhileExclusive();
    std::optional<platform::TapId> createTap(SystemEventCategory category);
    void createMissingTaps();
    platform::TapVerdict eventTapCallback(const platform::RawEvent& event);
    void startAccessibilityTrustPolling();
    // Taps made or switched on once the process is trusted, off when it no longer is.
    void followTrust();
    void deliverToPlainCallbacks(const std::shared_ptr<SystemEvent>& record);
    // Hands the plain callbacks what waited for the clicks being read, keys that may be a secret left out.
    void releaseHeldRecords();
    // Runs `action` once, and only while the listener exists.
    EventCallbackRemover remover(std::function<void(SystemEventListener&)> action);

    platform::EventTapHost& taps_;
    platform::AccessibilityTree& accessibility_;
    RunLoop& mainQueue_;
    LogSink& log_;
    SystemEventBuilder systemEvent_;

    Table<SystemEventCallback> eventCallbacks_;
    Table<SystemEventConsumingCallback> eventConsumingCallbacks_;
    // Shared, so a delivery keeps the callback it started with even if the callback replaces itself.
    std::shared_ptr<const ExclusiveCallback> exclusiveCallback_;
    std::optional<platform::TapId> keyEventTap_, mouseEventTap_, flagsEventTap_;
    std::map<SystemEventCategory, std::int64_t> eventCategoryRetainCounts_;
    std::int64_t lastAddedExclusiveCallbackID_ = 0;
    bool swallowingAllKeys_ = false;
    // The swallowable keys by the setter that named them.
    std::map<std::uint64_t, std::vector<platform::KeyChord>> swallowableKeysByOwner_;
    std::uint64_t lastSwallowableKeysOwner_ = 0;
    // What the taps, deferred mouse work and removers hold; cleared when the listener goes.
    std::shared_ptr<SystemEventListener*> mutableSelf_;
    bool trusted_ = false;
    Timer trustPoll_;
    // Mouse-button records posted and not yet handled; key and flags records for the plain callbacks wait
    // meanwhile, each with whether it was a secret when heard and the press it came after.
    int mouseRecordsPending_ = 0;
    // A press heard while records wait: whether the focus was a secret when it was heard, and whether keys may be
    // once it is read.
    struct HeldPress {
        bool secretBefore;
        std::optional<bool> secretAfter;
    };
    std::vector<HeldPress> heldPresses_;
    struct HeldRecord {
        std::shared_ptr<SystemEvent> record;
        bool secret;
        std::optional<std::size_t> press; // in heldPresses_
    };
    std::vector<HeldRecord> heldRecords_;
};

} // namespace quillory
