#include "recording/MacroRecorder.h"

#include "actions/NewTabNavigationAction.h"
#include "core/UniqueID.h"
#include "input/AXNotificationEventListener.h"
#include "model/AppScope.h"
#include "model/LogSink.h"
#include "model/Macro.h"
#include "model/MacroSaver.h"
#include "recording/BrowserEventsOnQueue.h"
#include "store/Store.h"

#include <boost/url/parse.hpp>

#include <chrono>

namespace quillory {

namespace {

constexpr auto tickInterval = std::chrono::milliseconds(500);

// The host a favicon belongs to, without "www.", when the step has a favicon and its page a host.
std::optional<std::pair<std::string, boost::urls::url>> faviconOf(const Action& step) {
    if (auto* tab = dynamic_cast<const TabSpecificBrowserAction*>(&step)) {
        auto favicon = tab->favIconURL();
        auto domain = websiteDomainOf(tab->tabURL());
        if (favicon && domain) return std::pair(*domain, *favicon);
    } else if (auto* newTab = dynamic_cast<const NewTabNavigationAction*>(&step)) {
        auto page = boost::urls::parse_uri_reference(newTab->urlString());
        auto domain = page ? websiteDomainOf(*page) : std::nullopt;
        if (newTab->favIconURL() && domain) return std::pair(*domain, *newTab->favIconURL());
    }
    return std::nullopt;
}

} // namespace

MacroRecorder::MacroRecorder(Services services)
    : services_(std::move(services)), self_(std::make_shared<MacroRecorder*>(this)) {}

MacroRecorder::~MacroRecorder() {
    *self_ = nullptr;
    if (isRecording()) {
        if (removeSystemEventListener_) removeSystemEventListener_();
        if (removeBrowserEventListener_) removeBrowserEventListener_();
    }
}

bool MacroRecorder::isRecording() const {
    return services_.store.isRecording.get();
}

void MacroRecorder::startRecording() {
    services_.log.log("MacroRecorder#startRecording", false);
    if (isRecording()) return;
    recordedMacroID_.reset();
    if (!services_.store.macros->empty()) recordedMacroID_ = services_.store.selectedMacro()->id();
    reportedMissingMacro_ = false;
    setUpListeners();
    services_.store.isRecording.set(true);
}

void MacroRecorder::setUpListeners() {
    services_.log.log("MacroRecorder#setUpListeners", false);
    // The registration retains the category and its remover releases it.
    removeSystemEventListener_ = services_.systemEvents.addEventCallback(
        {SystemEventCategory::all}, [this](const std::shared_ptr<SystemEvent>& event) { receiveSystemEvent(event); });

    removeBrowserEventListener_ = receiveBrowserEventsOn(services_.mainQueue, services_.browserEvents, self_,
                                                         &MacroRecorder::receiveBrowserEvent);

    if (!axNotificationEventListener_) {
        axNotificationEventListener_ = std::make_unique<AXNotificationEventListener>(
            services_.accessibility, services_.workspace, services_.windowList, services_.clock,
            [this](const std::shared_ptr<AXNotificationEvent>& event) { receiveAXNotificationEvent(event); });
        axNotificationEventListener_->start();
    }

    subscriberStorage_ += runIntermediateReductionSubject_.publisher()
                              .throttle(tickInterval, services_.mainQueue, true)
                              .receiveOn(services_.mainQueue)
                              .subscribe([this] {
                                  if (isRecording()) runReduction(true);
                              });
}

void MacroRecorder::receiveSystemEvent(const std::shared_ptr<SystemEvent>& event) {
    if (eventIs<GenericSystemEvent>(*event) || eventIs<MouseMovedSystemEvent>(*event)) return;
    services_.log.log("MacroRecorder received system event: " + event->description(services_.reducer.locale), false);
    if (!isRecording()) return;
    systemEvents_.push_back(event);
    buffer(event, Source::system);
    runIntermediateReductionSubject_.send();
}

void MacroRecorder::receiveBrowserEvent(const BrowserEventPtr& event) {
    services_.log.log("MacroRecorder received browser event: " + event->description(services_.reducer.locale), false);
    if (!isRecording()) return;
    browserEvents_.push_back(event);
    buffer(event, Source::browser);
    runIntermediateReductionSubject_.send();
}

void MacroRecorder::receiveAXNotificationEvent(const std::shared_ptr<AXNotificationEvent>& event) {
    services_.log.log("MacroRecorder receieved AX notification event: " + event->description(services_.reducer.locale),
                      false);
    if (!isRecording()) return;
    axNotificationEvents_.push_back(event);
    buffer(event, Source::notification);
    runIntermediateReductionSubject_.send();
}

void MacroRecorder::stopRecording() {
    services_.log.log("MacroRecorder#stopRecording", false);
    if (!isRecording()) return;
    if (removeSystemEventListener_) removeSystemEventListener_();
    if (removeBrowserEventListener_) removeBrowserEventListener_();
    subscriberStorage_.clear();
    services_.store.isRecording.set(false);
    runReduction(false);
    clearBuffers();
    services_.saver.save();
}

void MacroRecorder::buffer(const EventPtr& event, Source source) {
    auto& events = recordings_.front().events;
    // After every event that is earlier, or as early and from the same or an earlier source.
    std::size_t at = events.size();
    while (at > 0 && (events[at - 1]->timestamp() > event->timestamp() ||
                      (events[at - 1]->timestamp() == event->timestamp() && bufferedSources_[at - 1] > source)))
        --at;
    events.insert(events.begin() + static_cast<std::ptrdiff_t>(at), event);
    bufferedSources_.insert(bufferedSources_.begin() + static_cast<std::ptrdiff_t>(at), source);
}

void MacroRecorder::clearBuffers() {
    systemEvents_.clear();
    browserEvents_.clear();
    axNotificationEvents_.clear();
    recordings_.front().events.clear();
    bufferedSources_.clear();
}

std::shared_ptr<Macro> MacroRecorder::recordedMacro() const {
    if (!recordedMacroID_) return nullptr;
    auto position = positionOf(services_.store.macros.get(), *recordedMacroID_);
    return position ? services_.store.macros.get()[*position] : nullptr;
}

void MacroRecorder::runReduction(bool intermediate) {
    auto macro = recordedMacro();
    if (!macro) {
        if (!reportedMissingMacro_)
            services_.log.log("MacroRecorder: the macro being recorded no longer exists; its steps are dropped", false);
        reportedMissingMacro_ = true;
        return;
    }
    auto actions = EventReducer::reduce(services_.reducer, recordings_, macro->name.get(), intermediate);
    macro->actions.set(std::move(actions));
    if (macro->shouldConvertAllClicksToCoordinate.get()) macro->convertAllClicksToCoordinate(services_.steps);
    if (services_.growCompactWindow) services_.growCompactWindow(*macro);
    cacheFavicons(*macro);
}

void MacroRecorder::cacheFavicons(const Macro& macro) {
    if (!services_.cacheFavicon) return;
    for (const auto& step : macro.actions.get()) {
        auto favicon = faviconOf(*step);
        if (!favicon) continue;
        services_.backgroundQueue.post([cache = services_.cacheFavicon, domain = std::move(favicon->first),
                                        url = std::move(favicon->second)] { cache(domain, url); });
    }
}

} // namespace quillory
