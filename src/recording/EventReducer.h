#pragma once

#include "core/Clock.h"
#include "core/Uuid.h"
#include "input/ClickSystemEvent.h"
#include "input/Event.h"
#include "input/KeyboardShortcutAction.h"
#include "elements/BrowserElementHandle.h"
#include "input/KeystrokeSystemEvent.h"
#include "model/Action.h"
#include "model/KeyboardKey.h"
#include "model/Modifier.h"
#include "platform/KeyboardLayout.h"
#include "recording/BrowserNavigationEventConsumptionManager.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class BrowserClickEvent;
class BrowserKeystrokeEvent;
class ClickSystemEvent;
class KeystrokeSystemEvent;
class LocaleSettings;
class LogSink;
class Logger;

// Recorded events are shared records: the recorder's buffers and every reduction hold the same objects.
using EventPtr = std::shared_ptr<Event>;
using EventList = std::vector<EventPtr>;
// An ordered, non-empty run of events that report one user action.
using EventGroup = std::vector<EventPtr>;
using ActionList = std::vector<std::shared_ptr<Action>>;

// One recording as handed to the reducer: its events in time order.
struct TrainingRep {
    EventList events;
};

// Whole milliseconds between two instants, as an absolute value cut toward zero.
std::int64_t millisecondsBetween(SystemTime a, SystemTime b);

namespace EventReducer {

struct Services {
    // Where a final reduction writes its stage logs; none writes nothing.
    Logger* logger = nullptr;
    const LocaleSettings& locale;
    LogSink& log;
    std::string ownBundleIdentifier;
    // Read by the final clean-up that drops the stop hotkey.
    std::function<GlobalKeyboardShortcuts()> globalKeyboardShortcuts;
    // The current layout, for the characters keys type and the keys that type them.
    const platform::KeyboardLayout& keyboardLayout;
    const ShiftedCharacterMap& shiftedCharacters;
};

// Reduces the first recording to steps. `macroName` only names the stage-log folder; an intermediate reduction
// writes no logs and keeps the trailing stop keys.
ActionList reduce(const Services& services, const std::vector<TrainingRep>& recordings, std::string_view macroName,
                  bool intermediate);

// --- Stages 2 to 4: per event, each call seeing the output built so far -----------------------------------

// A browser mouse-down whose element was not identified takes over the one found at its mouse-up.
void mergeBrowserUpDownClickEvents(const EventPtr& event, EventList& output);
std::shared_ptr<ClickSystemEvent> findMatchingBrowserMouseDown(const EventList& output,
                                                               const ClickSystemEvent& mouseUp);
// Appends the event unless it must never become a step.
void filterEvents(EventList& output, const EventPtr& event, std::string_view ownBundleIdentifier);
// Gives clicks and keystrokes the modifiers down at the time and consumes the modifier-change events.
void applyModifierChanges(const EventPtr& event, EventList& output, ModifierSet& currentModifiers);

// --- Stages 5 and 6: whole lists ----------------------------------------------------------------------------

EventList foldTabInfo(const EventList& events);

// One pattern recogniser's state for one pass over one list.
struct SequenceRecognizerState {
    int state = 0;
    std::optional<std::size_t> start;
    void reset() {
        state = 0;
        start.reset();
    }
};

struct NewTabNavigationSequence {
    std::size_t first = 0;
    std::size_t last = 0;
    platform::Url url;
    std::optional<std::string> title;
    std::optional<std::string> favIconUrl;
    ExtensionSupportedBrowser browser = ExtensionSupportedBrowser::chrome;
};

struct PositionRange {
    std::size_t first = 0;
    std::size_t last = 0;
    bool contains(std::size_t p) const { return first <= p && p <= last; }
};

EventList condenseSpecialCases(const EventList& events);
void recognizeSpotlightLaunchSequence(std::size_t position, const Event& event, SequenceRecognizerState& recognizer,
                                      std::vector<PositionRange>& ranges);
EventPtr condenseSpotlightLaunchSequence(std::size_t position, const EventPtr& event,
                                         const std::vector<PositionRange>& ranges, const EventList& events);
EventList condenseNewTabNavigations(const EventList& events);
void recognizeNewTabNavigationSequence(std::size_t position, const Event& event, SequenceRecognizerState& recognizer,
                                       std::vector<NewTabNavigationSequence>& sequences);

// --- Stages 7 to 9 ------------------------------------------------------------------------------------------

// Adds one event to the groups built so far: appended to the last group, in a new one, dropped, or (a click that
// brought its application to the front) in place of the last group. `paste` is the desktop's paste chord, which a
// browser reports again after the paste record.
void groupEvents(std::vector<EventGroup>& groups, const EventPtr& event, const platform::NamedChord& paste);
// The events that stand for each group, group after group.
EventList pickBestEvents(const std::vector<EventGroup>& groups, const Services& services);
EventList bestEventsOfGroup(const EventGroup& group, const Services& services);
// Each system report with its browser twin within 2 s becomes the browser report, at the earlier one's place.
std::vector<EventList> ungroupUnrelatedClickEvents(const EventList& events, const Services& services);
std::vector<EventList> ungroupUnrelatedKeystrokeEvents(const EventList& events, const Services& services);
// Drops each browser click that the next one, one count higher, supersedes.
EventList mergeBrowserClickEvents(const EventList& events);

// --- Stage 10 -----------------------------------------------------------------------------------------------

// What every stage-10 call of one reduction shares.
struct ActionFromEventContext {
    const Services& services;
    // The time stamp of the event handled before; the first call gets the first event's.
    SystemTime referenceTime;
    ActionList output;
    // A browser event's id mapped to the step made from it.
    std::map<std::string, Uuid> stepIDs;
    BrowserNavigationEventConsumptionManager navigations;

    // Puts a page-load wait for the tab's pending navigations, if any, at the end of the output; the browser
    // steps call it before they append themselves.
    void appendPageLoadWait(std::int64_t tabID, bool isFirefox, std::uint64_t waitTime);

    std::optional<Uuid> stepID(const std::optional<std::string>& eventID) const;
};

// Truncated whole milliseconds from `reference` to `time`, either way round.
std::uint64_t waitTime(SystemTime time, SystemTime reference);

// Turns one event into a step at the end of the output, changes the last one, or leaves the list as it is.
void actionFromEvent(const EventPtr& event, ActionFromEventContext& context);

// The kinds' own rules, each given the call's wait time.
void systemKeystrokeAction(const KeystrokeSystemEvent& event, std::uint64_t wait, ActionFromEventContext& context);
void browserKeystrokeAction(const BrowserKeystrokeEvent& event, std::uint64_t wait, ActionFromEventContext& context);
void browserClickAction(const BrowserClickEvent& event, std::uint64_t wait, ActionFromEventContext& context);
void systemClickAction(const ClickSystemEvent& event, std::uint64_t wait, ActionFromEventContext& context);

// An element's identifying node type when the event carries both its type text and its handle; none inside,
// when it lacks either. None at all, after one log line, for a type text that names no known type.
std::optional<std::optional<IdentifyingNodeType>> identifyingNodeType(const std::optional<std::string>& typeString,
                                                                      const BrowserElementHandlePtr& handle,
                                                                      const Services& services);

// --- Clean-ups after stage 10 -------------------------------------------------------------------------------

// Steps a to h in order. `finalReduction` enables e and f; `stoppedByButton` disables e.
void cleanUpActions(ActionList& actions, const Services& services, bool finalReduction, bool stoppedByButton);

// Whether the recording's last raw event is the click on our own "Stop recording" button.
bool isStopButtonClick(const Event& event, std::string_view ownBundleIdentifier);

} // namespace EventReducer

} // namespace quillory
