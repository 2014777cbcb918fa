#include "input/SystemEventListener.h"

#include "core/UniqueID.h"
#include "elements/EventTexts.h"
#include "model/LogSink.h"
#include "platform/AccessibilityTree.h"

#include <algorithm>
#include <chrono>
#include <fmt/format.h>
#include <utility>

namespace quillory {

namespace EventType = platform::EventType;

namespace {

std::uint64_t categoryMask(SystemEventCategory category) {
    using platform::eventMaskBit;
    switch (category) {
    case SystemEventCategory::keyPress:
        return eventMaskBit(EventType::keyDown) | eventMaskBit(EventType::keyUp);
    case SystemEventCategory::modifiersChanged:
        return eventMaskBit(EventType::flagsChanged);
    case SystemEventCategory::mouseMoved:
        return 0;
    case SystemEventCategory::click:
        return eventMaskBit(EventType::leftMouseDown) | eventMaskBit(EventType::leftMouseUp) |
               eventMaskBit(EventType::rightMouseDown) | eventMaskBit(EventType::rightMouseUp) |
               eventMaskBit(EventType::otherMouseDown) | eventMaskBit(EventType::otherMouseUp);
    case SystemEventCategory::all:
        return ~std::uint64_t{0};
    }
    return 0;
}

bool isMouseEvent(std::uint32_t type) {
    return platform::isMouseButtonEvent(type) || type == EventType::mouseMoved || type == EventType::leftMouseDragged ||
           type == EventType::rightMouseDragged || type == EventType::otherMouseDragged;
}

constexpr auto trustPollInterval = std::chrono::seconds(1);

} // namespace

std::uint64_t eventMask(const std::vector<SystemEventCategory>& categories) {
    std::uint64_t mask = 0;
    for (auto category : categories)
        mask |= categoryMask(category);
    return mask;
}

SystemEventListener::SystemEventListener(platform::EventTapHost& taps, platform::AccessibilityTree& accessibility,
                                         RunLoop& mainQueue, LogSink& log, SystemEventBuilder systemEvent)
    : taps_(taps), accessibility_(accessibility), mainQueue_(mainQueue), log_(log),
      systemEvent_(std::move(systemEvent)),
      eventCallbacks_(std::make_shared<std::vector<Entry<SystemEventCallback>>>()),
      eventConsumingCallbacks_(std::make_shared<std::vector<Entry<SystemEventConsumingCallback>>>()),
      mutableSelf_(std::make_shared<SystemEventListener*>(this)) {
    createMissingTaps();
    startAccessibilityTrustPolling();
}

SystemEventListener::~SystemEventListener() {
    *mutableSelf_ = nullptr;
    trustPoll_.invalidate();
    accessibility_.stopWatchingTrust();
    if (swallowingAllKeys_) taps_.setSwallowingAllKeys(false);
    // The host cannot delete a tap, so it is left off and its callback finds no listener.
    disableEventTaps();
}

std::optional<platform::TapId> SystemEventListener::createTap(SystemEventCategory category) {
    const auto mask = eventMask({category});
    auto self = mutableSelf_;
    auto tap = taps_.createTap(mask, [self](const platform::RawEvent& event) {
        if (!*self) return platform::TapVerdict::pass;
        return (*self)->eventTapCallback(event);
    });
    if (!tap) {
        log_.log(fmt::format("Couldn't create event tap for event mask {:#x}", mask), true);
        return std::nullopt;
    }
    taps_.setEnabled(*tap, false);
    return tap;
}

// Taps the system refused at start (typically for want of trust) are tried again when trust is granted.
void SystemEventListener::createMissingTaps() {
    if (!keyEventTap_) keyEventTap_ = createTap(SystemEventCategory::keyPress);
    if (!mouseEventTap_) mouseEventTap_ = createTap(SystemEventCategory::click);
    if (!flagsEventTap_) flagsEventTap_ = createTap(SystemEventCategory::modifiersChanged);
}

std::int64_t SystemEventListener::retainCount(SystemEventCategory category) const {
    auto it = eventCategoryRetainCounts_.find(category);
    return it == eventCategoryRetainCounts_.end() ? 0 : it->second;
}

void SystemEventListener::retainEventCategories(const std::vector<SystemEventCategory>& categories) {
    for (auto category : categories)
        ++eventCategoryRetainCounts_[category];
    updateEventTaps();
}

void SystemEventListener::releaseEventCategories(const std::vector<SystemEventCategory>& categories) {
    for (auto category : categories) {
        auto it = eventCategoryRetainCounts_.find(category);
        if (it != eventCategoryRetainCounts_.end()) it->second = std::max<std::int64_t>(it->second - 1, 0);
    }
    updateEventTaps();
}

template <class Callback> void SystemEventListener::insert(Table<Callback>& table, std::int64_t id, Callback callback) {
    auto copy = std::make_shared<std::vector<Entry<Callback>>>(*table);
    copy->push_back({id, std::move(callback)});
    table = std::move(copy);
}

template <class Callback> void SystemEventListener::erase(Table<Callback>& table, std::int64_t id) {
    auto found = std::find_if(table->begin(), table->end(), [id](const auto& entry) { return entry.id == id; });
    if (found == table->end()) return;
    auto copy = std::make_shared<std::vector<Entry<Callback>>>(*table);
    copy->erase(copy->begin() + (found - table->begin()));
    table = std::move(copy);
}

EventCallbackRemover SystemEventListener::remover(std::function<void(SystemEventListener&)> action) {
    std::weak_ptr<SystemEventListener*> weakSelf = mutableSelf_;
    auto done = std::make_shared<bool>(false);
    return [weakSelf, done, action = std::move(action)] {
        if (*done) return;
        *done = true;
        auto self = weakSelf.lock();
        if (self && *self) action(**self);
    };
}

template <class Callback>
EventCallbackRemover SystemEventListener::addCallback(Table<Callback>& table,
                                                      std::vector<SystemEventCategory> categories, Callback callback) {
    retainEventCategories(categories);
    const auto id = nextUniqueID();
    insert(table, id, std::move(callback));
    return remover([&table, id, categories = std::move(categories)](SystemEventListener& listener) {
        erase(table, id);
        listener.releaseEventCategories(categories);
    });
}

EventCallbackRemover SystemEventListener::addEventCallback(std::vector<SystemEventCategory> categories,
                                                           SystemEventCallback callback) {
    // A listener to keys (a recording starting) must not hear a password field that had the focus before.
    if (std::ranges::any_of(categories, [](auto c) { return c == SystemEventCategory::keyPress || c == SystemEventCategory::all; }))
        accessibility_.readFocusedElement();
    return addCallback(eventCallbacks_, std::move(categories), std::move(callback));
}

EventCallbackRemover SystemEventListener::addEventConsumingCallback(std::vector<SystemEventCategory> categories,
                                                                    SystemEventConsumingCallback callback) {
    return addCallback(eventConsumingCallbacks_, std::move(categories), std::move(callback));
}

EventCallbackRemover SystemEventListener::setExclusiveCallback(ExclusiveCallback callback) {
    if (auto previous = exclusiveCallback_) (*previous)(ListenerTerminated{});
    const auto id = nextUniqueID();
    lastAddedExclusiveCallbackID_ = id;
    exclusiveCallback_ = callback ? std::make_shared<const ExclusiveCallback>(std::move(callback)) : nullptr;
    swallowAllKeysWhileExclusive();
    return remover([id](SystemEventListener& listener) { listener.removeExclusiveCallback(id); });
}

void SystemEventListener::removeExclusiveCallback(std::int64_t id) {
    if (lastAddedExclusiveCallbackID_ != id) return;
    exclusiveCallback_.reset();
    swallowAllKeysWhileExclusive();
}

// Told on change only: where the system grabs the keyboard for it, every call costs a round trip.
void SystemEventListener::swallowAllKeysWhileExclusive() {
    const bool wanted = exclusiveCallback_ != nullptr;
    if (wanted == swallowingAllKeys_) return;
    swallowingAllKeys_ = wanted;
    taps_.setSwallowingAllKeys(wanted);
}

std::function<void(std::vector<platform::KeyChord>)> SystemEventListener::swallowableKeysSetter() {
    return [weakSelf = std::weak_ptr<SystemEventListener*>(mutableSelf_),
            owner = ++lastSwallowableKeysOwner_](std::vector<platform::KeyChord> keys) {
        auto self = weakSelf.lock();
        if (!self || !*self) return;
        auto& byOwner = (*self)->swallowableKeysByOwner_;
        if (keys.empty())
            byOwner.erase(owner);
        else
            byOwner[owner] = std::move(keys);
        std::vector<platform::KeyChord> all;
        for (const auto& [id, named] : byOwner)
            for (const auto& chord : named)
                if (std::find(all.begin(), all.end(), chord) == all.end()) all.push_back(chord);
        (*self)->taps_.setSwallowableKeys(std::move(all));
    };
}

void SystemEventListener::updateEventTaps() {
    auto active = [this](SystemEventCategory category) { return retainCount(category) >= 1; };
    const bool anyKey = active(SystemEventCategory::keyPress), anyClick = active(SystemEventCategory::click),
               anyFlags = active(SystemEventCategory::modifiersChanged), anyAll = active(SystemEventCategory::all);
    const std::pair<std::optional<platform::TapId>, bool> wanted[] = {
        {keyEventTap_, anyKey || anyClick || anyAll},
        {mouseEventTap_, anyClick || anyAll},
        {flagsEventTap_, anyFlags || anyAll},
    };
    for (const auto& [tap, needed] : wanted) {
        if (!tap) continue;
        const bool enabled = taps_.isEnabled(*tap);
        if (needed && !enabled) {
            taps_.attachToMainRunLoop(*tap);
            taps_.setEnabled(*tap, true);
        } else if (!needed && enabled) {
            taps_.setEnabled(*tap, false);
        }
    }
}

void SystemEventListener::disableEventTaps() {
    for (const auto& tap : {keyEventTap_, mouseEventTap_, flagsEventTap_})
        if (tap && taps_.isEnabled(*tap)) taps_.setEnabled(*tap, false);
}

platform::TapVerdict SystemEventListener::eventTapCallback(const platform::RawEvent& event) {
    if (!accessibility_.isProcessTrusted()) return platform::TapVerdict::pass;
    if (isMouseEvent(event.type)) {
        // The record needs Accessibility look-ups; the click must not wait for them.
        const bool button = platform::isMouseButtonEvent(event.type);
        if (button) ++mouseRecordsPending_;
        std::optional<std::size_t> press;
        if (mouseDownEventTypes.contains(event.type)) {
            press = heldPresses_.size();
            heldPresses_.push_back({accessibility_.isSecureTextFocused(), std::nullopt});
        }
        std::weak_ptr<SystemEventListener*> weakSelf = mutableSelf_;
        mainQueue_.post([weakSelf, event, button, press] {
            auto self = weakSelf.lock();
            if (!self || !*self) return;
            auto& listener = **self;
            auto record = listener.systemEvent_(event);
            // The focus may follow the press before the toolkit says so: what the press touched decides
            // whether the keys held meanwhile, and those after, may be a secret.
            if (press) listener.heldPresses_[*press].secretAfter = listener.accessibility_.isSecureTextAfterPress(event.location);
            listener.handleEvent(record);
            if (button && --listener.mouseRecordsPending_ == 0) listener.releaseHeldRecords();
        });
        return platform::TapVerdict::pass;
    }
    return handleEvent(systemEvent_(event)) == EventConsumptionStatus::consumed ? platform::TapVerdict::swallow
                                                                                : platform::TapVerdict::pass;
}

EventConsumptionStatus SystemEventListener::handleEvent(const std::shared_ptr<SystemEvent>& record) {
    if (!record) return EventConsumptionStatus::unconsumed;
    const auto type = record->eventType;
    if (type == EventType::tapDisabledByTimeout || type == EventType::tapDisabledByUserInput) {
        log_.log("Event tap disabled: " + eventTypeDescription(type), type == EventType::tapDisabledByTimeout);
        updateEventTaps();
        return EventConsumptionStatus::unconsumed;
    }
    if (auto exclusive = exclusiveCallback_) return (*exclusive)(ExclusiveCallbackMessage{record});
    // Secure input: keys typed into a password field reach no listener (nothing may record the secret); the
    // hotkeys, which consume, still see them. Keys and flags heard while a click is still being read wait for
    // it, in their order, since the click may have put the focus into a password field.
    const bool isKey = type == EventType::keyDown || type == EventType::keyUp;
    const bool secret = isKey && accessibility_.isSecureTextFocused();
    if (mouseRecordsPending_ > 0 && (isKey || type == EventType::flagsChanged))
        heldRecords_.push_back({record, secret, heldPresses_.empty() ? std::nullopt : std::optional(heldPresses_.size() - 1)});
    else if (!secret)
        deliverToPlainCallbacks(record);
    const auto consuming = eventConsumingCallbacks_;
    bool consumed = false;
    for (const auto& entry : *consuming)
        if (entry.callback && entry.callback(record) == EventConsumptionStatus::consumed) consumed = true;
    return consumed ? EventConsumptionStatus::consumed : EventConsumptionStatus::unconsumed;
}

void SystemEventListener::deliverToPlainCallbacks(const std::shared_ptr<SystemEvent>& record) {
    const auto plain = eventCallbacks_;
    for (const auto& entry : *plain)
        if (entry.callback) entry.callback(record);
}

// A key held behind a press went where that press put the focus: a secret when the press's reading says so,
// or when the focus was heard moving into a password field after the press. What the tree knew before the
// press no longer counts once the press took the focus into a plain field.
void SystemEventListener::releaseHeldRecords() {
    const bool secretNow = accessibility_.isSecureTextFocused();
    auto held = std::exchange(heldRecords_, {});
    auto presses = std::exchange(heldPresses_, {});
    for (const auto& [record, heardSecret, press] : held) {
        const bool isKey = record->eventType == EventType::keyDown || record->eventType == EventType::keyUp;
        bool secret = heardSecret;
        if (press) {
            const auto& [before, after] = presses[*press];
            secret = after.value_or(true) || (heardSecret && !before);
        }
        if (!isKey || !(secret || secretNow)) deliverToPlainCallbacks(record);
    }
}

void SystemEventListener::startAccessibilityTrustPolling() {
    trusted_ = accessibility_.isProcessTrusted();
    // A tree that hears of each change itself is asked then, and an idle program wakes for nothing.
    if (accessibility_.watchTrust([this] { followTrust(); })) return;
    trustPoll_ = mainQueue_.repeating(trustPollInterval, [this] { followTrust(); });
}

void SystemEventListener::followTrust() {
    const bool trusted = accessibility_.isProcessTrusted();
    if (trusted && !trusted_) {
        createMissingTaps();
        updateEventTaps();
    } else if (!trusted && trusted_) {
        disableEventTaps();
    }
    trusted_ = trusted;
}

} // namespace quillory
