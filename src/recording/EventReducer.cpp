#include "recording/EventReducer.h"

#include "actions/WaitForPageLoadsAction.h"
#include "core/LocaleSettings.h"
#include "store/Logger.h"

namespace quillory::EventReducer {

namespace {

// An event's debug text as the stage files take it.
struct DescribedEvent {
    std::string text;
    const std::string& description() const { return text; }
};

std::vector<DescribedEvent> described(const EventList& events, const LocaleSettings& locale) {
    std::vector<DescribedEvent> texts;
    texts.reserve(events.size());
    for (const auto& event : events)
        texts.push_back({event->description(locale)});
    return texts;
}

// Writes each stage's result in a final reduction; an intermediate one, run on every tick, writes nothing and
// formats no dated folder name.
class StageLogs {
public:
    StageLogs(const Services& services, std::string_view macroName, bool intermediate)
        : services_(services), logger_(intermediate ? nullptr : services.logger),
          runFolder_(logger_ ? logger_->reducerRunFolderName(macroName) : std::string()) {}

    void events(const EventList& events, std::string_view stage) const {
        if (logger_) logger_->logReducerEvents(described(events, services_.locale), stage, runFolder_);
    }
    void groups(const std::vector<EventGroup>& groups, std::string_view stage) const {
        if (!logger_) return;
        std::vector<std::vector<DescribedEvent>> texts;
        texts.reserve(groups.size());
        for (const auto& group : groups)
            texts.push_back(described(group, services_.locale));
        logger_->logReducerEventGroups(texts, stage, runFolder_);
    }
    void actions(const ActionList& actions, std::string_view stage) const {
        if (logger_) logger_->logReducerActions(actions, stage, runFolder_);
    }

private:
    const Services& services_;
    Logger* logger_;
    std::string runFolder_;
};

// Stages fed one event at a time, each call seeing the output so far.
template <class Step> EventList perEvent(const EventList& events, Step step) {
    EventList output;
    output.reserve(events.size());
    for (const auto& event : events)
        step(event, output);
    return output;
}

ActionList actionsFromEvents(const EventList& events, const Services& services) {
    ActionFromEventContext context{.services = services, .referenceTime = events.front()->timestamp()};
    for (const auto& event : events)
        actionFromEvent(event, context);
    return std::move(context.output);
}

} // namespace

void ActionFromEventContext::appendPageLoadWait(std::int64_t tabID, bool isFirefox, std::uint64_t wait) {
    auto pending = navigations.tabIDToUnconsumedNavigationEventsMap.find(tabID);
    if (pending == navigations.tabIDToUnconsumedNavigationEventsMap.end() || pending->second.empty()) return;
    auto consumed = navigations.consumeNavigationEvents(tabID);
    output.push_back(std::make_shared<WaitForPageLoadsAction>(
        applicationOf(isFirefox ? ExtensionSupportedBrowser::firefox : ExtensionSupportedBrowser::chrome),
        std::move(consumed.committedURLs), consumed.pageLoadMilliseconds, wait));
}

ActionList reduce(const Services& services, const std::vector<TrainingRep>& recordings, std::string_view macroName,
                  bool intermediate) {
    const StageLogs logs(services, macroName, intermediate);
    if (recordings.empty()) return {};
    const EventList& events = recordings.front().events;
    logs.events(events, "1-events");
    if (events.empty()) return {};
    const bool stoppedByButton = isStopButtonClick(*events.back(), services.ownBundleIdentifier);

    auto merged = perEvent(events, [](const EventPtr& e, EventList& out) { mergeBrowserUpDownClickEvents(e, out); });
    logs.events(merged, "2-merged-browser-up-down-click-events");
    auto filtered = perEvent(
        merged, [&](const EventPtr& e, EventList& out) { filterEvents(out, e, services.ownBundleIdentifier); });
    logs.events(filtered, "3-filtered-events");
    ModifierSet currentModifiers;
    auto modified =
        perEvent(filtered, [&](const EventPtr& e, EventList& out) { applyModifierChanges(e, out, currentModifiers); });
    logs.events(modified, "4-modified");
    auto folded = foldTabInfo(modified);
    logs.events(folded, "5-tab-info");
    auto condensed = condenseNewTabNavigations(condenseSpecialCases(folded));
    logs.events(condensed, "6-condensed-special-cases");
    std::vector<EventGroup> groups;
    const auto paste = services.keyboardLayout.clipboardChords().paste;
    for (const auto& event : condensed)
        groupEvents(groups, event, paste);
    logs.groups(groups, "7-grouped-events");
    auto best = pickBestEvents(groups, services);
    logs.events(best, "8-best-events");
    auto clicks = mergeBrowserClickEvents(best);
    logs.events(clicks, "9-merged-browser-click-events");
    if (clicks.empty()) return {};

    auto actions = actionsFromEvents(clicks, services);
    cleanUpActions(actions, services, !intermediate, stoppedByButton);
    logs.actions(actions, "10-actions");
    return actions;
}

} // namespace quillory::EventReducer
