#pragma once

#include "browser/BrowserEvent.h"
#include "core/Clock.h"
#include "core/Published.h"
#include "core/Subject.h"
#include "core/Subscription.h"
#include "core/SubscriptionSet.h"
#include "input/SystemEvent.h"
#include "input/SystemEventListener.h"
#include "model/Macro.h"
#include "recording/EventReducer.h"

#include <functional>
#include <memory>
#include <vector>

namespace quillory {

class BrowserEventListener;
class RunLoop;

// Records one click as the new target of an existing click step: captures clicks, modifier changes and page
// clicks, reduces them as a recording would, and keeps the last click step as the candidate. A double Escape or
// `stop` hands the candidate to the completion. Main queue only; browser events are handed over to it.
class ElementClickRecorder final : public ObservableObject {
public:
    struct Services {
        SystemEventListener& systemEvents;
        BrowserEventListener& browserEvents;
        const Clock& clock;
        RunLoop& mainQueue;
        EventReducer::Services reducer;
        MacroContext macroContext;
    };
    using Completion = std::function<void(std::shared_ptr<Action>)>;

    explicit ElementClickRecorder(Services services);
    ~ElementClickRecorder();
    ElementClickRecorder(const ElementClickRecorder&) = delete;
    ElementClickRecorder& operator=(const ElementClickRecorder&) = delete;

    Published<bool> isRecording{*this, false};
    Published<std::shared_ptr<Action>> candidateAction{*this, nullptr};
    // A scratch macro whose steps are the candidate after each recompute that found one.
    const std::shared_ptr<Macro> macro;

    void start(Completion completion);
    void stop();
    void recomputeCandidateAction();
    void handleEscapeKey();
    void handleSystemEvent(const std::shared_ptr<SystemEvent>& event);
    void handleBrowserEvent(const BrowserEventPtr& event);

private:
    void removeRegistrations();

    Services services_;
    Completion completion_;
    std::vector<std::shared_ptr<SystemEvent>> systemEvents_;
    EventCallbackRemover removeSystemEventCallback_;
    std::vector<BrowserEventPtr> browserEvents_;
    std::function<void()> removeBrowserEventCallback_;
    Subject<void> recomputeCandidateActionSubject_;
    SubscriptionSet subscriberStorage_;
    SystemTime escapeKeyLastHitAt_;
    // Lets browser events handed over to the main queue find out that the recorder is gone.
    std::shared_ptr<ElementClickRecorder*> self_;
};

} // namespace quillory
