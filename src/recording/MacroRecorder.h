#pragma once

#include "browser/BrowserEvent.h"
#include "core/Queue.h"
#include "core/Subject.h"
#include "core/Subscription.h"
#include "core/SubscriptionSet.h"
#include "core/Uuid.h"
#include "input/AXNotificationEvent.h"
#include "input/SystemEvent.h"
#include "input/SystemEventListener.h"
#include "recording/EventReducer.h"

#include <boost/url/url.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

class AXNotificationEventListener;
class BrowserEventListener;
class Macro;
class MacroSaver;
class StepFactory;
class Store;

namespace platform {
class AccessibilityTree;
class WindowList;
class Workspace;
} // namespace platform

// Records into one macro: buffers what the system, the browsers and Accessibility notifications report, and at
// most every 0.5 s replaces the macro's steps with a reduction of everything buffered; the stop reduces once
// more and saves. The macro is the one selected at the start, found again by its id. Main queue only; browser
// events are handed over to it.
class MacroRecorder {
public:
    struct Services {
        Store& store;
        // The store's save; the recorder saves once per recording.
        MacroSaver& saver;
        SystemEventListener& systemEvents;
        BrowserEventListener& browserEvents;
        platform::AccessibilityTree& accessibility;
        platform::Workspace& workspace;
        const platform::WindowList& windowList;
        const Clock& clock;
        RunLoop& mainQueue;
        // Where favicons are cached; nothing the recorder owns is touched there.
        Queue& backgroundQueue;
        LogSink& log;
        EventReducer::Services reducer;
        const StepFactory& steps;
        // The main window's compact form grows with the macro's rows.
        std::function<void(const Macro&)> growCompactWindow = {};
        // Domain and favicon address.
        std::function<void(const std::string&, const boost::urls::url&)> cacheFavicon = {};
    };

    explicit MacroRecorder(Services services);
    ~MacroRecorder();
    MacroRecorder(const MacroRecorder&) = delete;
    MacroRecorder& operator=(const MacroRecorder&) = delete;

    void startRecording();
    void stopRecording();
    void runReduction(bool intermediate);

    const std::vector<std::shared_ptr<SystemEvent>>& systemEvents() const { return systemEvents_; }
    const std::vector<BrowserEventPtr>& browserEvents() const { return browserEvents_; }
    const std::vector<std::shared_ptr<AXNotificationEvent>>& axNotificationEvents() const {
        return axNotificationEvents_;
    }
    // The macro this recording writes into, kept from its start; none while idle before the first recording.
    const std::optional<Uuid>& recordedMacroID() const { return recordedMacroID_; }
    // That macro while it is still in the store.
    std::shared_ptr<Macro> recordedMacro() const;
    // The buffers as one time-ordered list; equal times keep system, browser, notification order.
    const EventList& bufferedEvents() const { return recordings_.front().events; }

private:
    void setUpListeners();
    void receiveSystemEvent(const std::shared_ptr<SystemEvent>& event);
    void receiveBrowserEvent(const BrowserEventPtr& event);
    void receiveAXNotificationEvent(const std::shared_ptr<AXNotificationEvent>& event);
    // Sources in the order they keep at equal times.
    enum class Source : std::uint8_t { system, browser, notification };
    void buffer(const EventPtr& event, Source source);
    void clearBuffers();
    bool isRecording() const;
    void cacheFavicons(const Macro& macro);

    Services services_;
    std::vector<std::shared_ptr<SystemEvent>> systemEvents_;
    std::vector<BrowserEventPtr> browserEvents_;
    std::vector<std::shared_ptr<AXNotificationEvent>> axNotificationEvents_;
    // Every buffered event in time order, kept so as each arrives (almost always at the end), since sorting
    // them all on every tick grew faster than the recording; the one recording the reducer takes, as it takes it.
    std::vector<TrainingRep> recordings_{TrainingRep{}};
    std::vector<Source> bufferedSources_;
    Subject<void> runIntermediateReductionSubject_;
    SubscriptionSet subscriberStorage_;
    EventCallbackRemover removeSystemEventListener_;
    std::function<void()> removeBrowserEventListener_;
    std::unique_ptr<AXNotificationEventListener> axNotificationEventListener_;
    std::optional<Uuid> recordedMacroID_;
    bool reportedMissingMacro_ = false;
    // Lets browser events handed over to the main queue find out that the recorder is gone.
    std::shared_ptr<MacroRecorder*> self_;
};

} // namespace quillory
