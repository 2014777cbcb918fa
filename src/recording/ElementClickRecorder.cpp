#include "recording/ElementClickRecorder.h"

#include "browser/BrowserClickEvents.h"
#include "input/ClickSystemEvent.h"
#include "input/KeystrokeSystemEvent.h"
#include "platform/EventTapHost.h"
#include "recording/BrowserEventsOnQueue.h"

#include <algorithm>
#include <chrono>

namespace quillory {

namespace {

constexpr auto recomputeInterval = std::chrono::milliseconds(500);
constexpr std::int64_t doubleEscapeLimit = 499;

bool isCandidateKind(const Action& step) {
    switch (step.actionType()) {
    case ActionType::systemClick:
    case ActionType::browserClick:
    case ActionType::browserMenuItemClick:
    case ActionType::dockItemClick:
    case ActionType::menuBarItemSelect:
    case ActionType::menuItemClick: return true;
    default: return false;
    }
}

} // namespace

ElementClickRecorder::ElementClickRecorder(Services services)
    : macro(Macro::make(services.macroContext, "ECR Macro", {}, 1)), services_(std::move(services)),
      escapeKeyLastHitAt_(services_.clock.wallNow()), self_(std::make_shared<ElementClickRecorder*>(this)) {
    subscriberStorage_ += recomputeCandidateActionSubject_.publisher()
                              .throttle(recomputeInterval, services_.mainQueue, true)
                              .receiveOn(services_.mainQueue)
                              .subscribe([this] {
                                  if (isRecording.get()) recomputeCandidateAction();
                              });
}

ElementClickRecorder::~ElementClickRecorder() {
    *self_ = nullptr;
    removeRegistrations();
}

void ElementClickRecorder::start(Completion completion) {
    completion_ = std::move(completion);
    isRecording.set(true);
    candidateAction.set(nullptr);
    systemEvents_.clear();
    browserEvents_.clear();
    removeRegistrations();

    removeSystemEventCallback_ = services_.systemEvents.addEventCallback(
        {SystemEventCategory::keyPress, SystemEventCategory::click, SystemEventCategory::modifiersChanged},
        [this](const std::shared_ptr<SystemEvent>& event) { handleSystemEvent(event); });

    removeBrowserEventCallback_ = receiveBrowserEventsOn(services_.mainQueue, services_.browserEvents, self_,
                                                         &ElementClickRecorder::handleBrowserEvent);
}

void ElementClickRecorder::stop() {
    isRecording.set(false);
    // The tick may not have seen the last click yet; the completion gets the candidate of everything captured.
    recomputeCandidateAction();
    if (completion_) completion_(candidateAction.get());
    removeRegistrations();
}

void ElementClickRecorder::removeRegistrations() {
    if (auto remove = std::exchange(removeSystemEventCallback_, nullptr)) remove();
    if (auto remove = std::exchange(removeBrowserEventCallback_, nullptr)) remove();
}

void ElementClickRecorder::handleSystemEvent(const std::shared_ptr<SystemEvent>& event) {
    if (const auto* key = eventAs<KeystrokeSystemEvent>(event);
        key && key->eventType == platform::EventType::keyDown && key->key == KeyboardKey::escape)
        handleEscapeKey();
    if (!isRecording.get()) return;
    if (!eventIs<ClickSystemEvent>(*event) && !eventIs<ModifiersChangedSystemEvent>(*event)) return;
    systemEvents_.push_back(event);
    recomputeCandidateActionSubject_.send();
}

void ElementClickRecorder::handleBrowserEvent(const BrowserEventPtr& event) {
    if (!isRecording.get() || !eventAs<BrowserClickEvent>(event)) return;
    browserEvents_.push_back(event);
    recomputeCandidateActionSubject_.send();
}

void ElementClickRecorder::handleEscapeKey() {
    const auto now = services_.clock.wallNow();
    if (millisecondsBetween(now, escapeKeyLastHitAt_) <= doubleEscapeLimit)
        stop();
    else
        escapeKeyLastHitAt_ = now;
}

void ElementClickRecorder::recomputeCandidateAction() {
    EventList events(systemEvents_.begin(), systemEvents_.end());
    events.insert(events.end(), browserEvents_.begin(), browserEvents_.end());
    std::ranges::stable_sort(events, {}, [](const EventPtr& e) { return e->timestamp(); });
    auto actions = EventReducer::reduce(services_.reducer, {TrainingRep{std::move(events)}}, "Unnamed", true);
    if (actions.empty() || !isCandidateKind(*actions.back())) return;
    candidateAction.set(actions.back());
    macro->actions.set({actions.back()});
}

} // namespace quillory
