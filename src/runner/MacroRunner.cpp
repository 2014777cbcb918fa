#include "runner/MacroRunner.h"

#include "actions/ExecuteQuilloryMacroAction.h"
#include "actions/InsertDateAction.h"
#include "actions/BrowserKeystrokeAction.h"
#include "actions/BrowserClickAction.h"
#include "actions/BrowserMenuItemClickAction.h"
#include "browser/BrowserResponses.h"
#include "actions/DockItemClickAction.h"
#include "actions/NewTabNavigationAction.h"
#include "actions/MenuBarItemSelectAction.h"
#include "actions/MenuItemClickAction.h"
#include "actions/PasteAction.h"
#include "actions/SystemClickAction.h"
#include "actions/ExecuteAppleScriptAction.h"
#include "actions/ExecuteAppleShortcutAction.h"
#include "actions/ActivateAppAction.h"
#include "actions/TypedTextAction.h"
#include "actions/BrowserTypedTextAction.h"
#include "input/ScreenGeometry.h"

#include <atomic>
#include <utility>

namespace quillory {

using namespace std::chrono_literals;

namespace {

Failure aborted() { return Failure::of(MacroAbortedError{}); }

bool isConsecutiveKeystroke(const Action& previous, const Action& current) {
    if (previous.actionType() != current.actionType()) return false;
    if (current.actionType() == ActionType::systemKeystroke) return previous.app() == current.app();
    if (current.actionType() == ActionType::browserKeystroke) {
        auto* a = dynamic_cast<const BrowserKeystrokeAction*>(&previous);
        auto* b = dynamic_cast<const BrowserKeystrokeAction*>(&current);
        return a && b && a->tabURL() == b->tabURL();
    }
    return false;
}

bool isValidClickCount(std::int64_t count) { return 1 <= count && count <= MacroRunner::maxClickCount; }

bool isBrowserAction(const Action& action) {
    switch (action.actionType()) {
    case ActionType::browserClick:
    case ActionType::browserMenuItemClick:
    case ActionType::browserTypedText:
    case ActionType::browserKeystroke: return true;
    default: return false;
    }
}

} // namespace

struct MacroRunner::StepLoop {
    ActionList actions;
    std::size_t index = 0;
    Resolver<void> resolver;
};

// Each run keeps its queue for the life of the runner, since a promise of a finished chain may still name it; a
// retired queue is two words.
class MacroRunner::RunQueue final : public Queue {
public:
    explicit RunQueue(Queue& main) : main_(main) {}
    void post(Task task) override { main_.post(unlessRetired(std::move(task))); }
    TimerId postAfter(Duration delay, Task task, TimerMode mode) override {
        return main_.postAfter(delay, unlessRetired(std::move(task)), mode);
    }
    void cancel(TimerId id) override { main_.cancel(id); }
    bool isCurrent() const override { return main_.isCurrent(); }
    void retire() { live_->store(false); }

private:
    // Checked when the task runs, not when it is posted: what an old chain posted just before a new run started
    // is dropped too.
    Task unlessRetired(Task task) const {
        return [live = live_, task = std::move(task)] {
            if (live->load()) task();
        };
    }
    Queue& main_;
    std::shared_ptr<std::atomic<bool>> live_ = std::make_shared<std::atomic<bool>>(true);
};

MacroRunner::MacroRunner(Services services)
    : services_(std::move(services)),
      runQueues_([&] {
          std::vector<std::unique_ptr<RunQueue>> queues;
          queues.push_back(std::make_unique<RunQueue>(services_.mainQueue));
          return queues;
      }()),
      main_(*runQueues_.back()) {}

MacroRunner::~MacroRunner() = default;

// --- Abort hooks -------------------------------------------------------------------------------------------------

std::uint64_t MacroRunner::addAbortHook(AbortHook hook) {
    auto id = nextAbortHook_++;
    abortHooks_.emplace(id, std::move(hook));
    return id;
}

void MacroRunner::removeAbortHook(std::uint64_t id) { abortHooks_.erase(id); }

void MacroRunner::fireAbortHooks() {
    auto hooks = std::exchange(abortHooks_, {});
    for (auto& [id, hook] : hooks) {
        if (hook.cancel) hook.cancel();
        if (hook.reject) hook.reject();
    }
}

template <class T>
Promise<T> MacroRunner::abortable(Promise<T> promise, std::function<void()> cancel) {
    if (isAborted) {
        if (cancel) cancel();
        return Promise<T>::rejected(aborted());
    }
    auto [out, resolver] = Promise<T>::pending();
    auto hook = addAbortHook({std::move(cancel), [resolver] { resolver.reject(aborted()); }});
    if constexpr (std::is_void_v<T>) {
        promise.then(main_, [this, hook, resolver] {
            removeAbortHook(hook);
            resolver.fulfill();
        });
    } else {
        promise.then(main_, [this, hook, resolver](const T& value) {
            removeAbortHook(hook);
            resolver.fulfill(value);
        });
    }
    promise.recover(main_, [this, hook, resolver](const Failure& failure) -> Promise<T> {
        removeAbortHook(hook);
        resolver.reject(failure);
        return Promise<T>::rejected(failure);
    });
    return out;
}

template Promise<void> MacroRunner::abortable(Promise<void>, std::function<void()>);
template Promise<ClickPointResponse> MacroRunner::abortable(Promise<ClickPointResponse>, std::function<void()>);
template Promise<ElementBoundsResponse> MacroRunner::abortable(Promise<ElementBoundsResponse>, std::function<void()>);
template Promise<NewTabNavigationResponse> MacroRunner::abortable(Promise<NewTabNavigationResponse>, std::function<void()>);
template Promise<std::vector<BrowserElementHandlePtr>> MacroRunner::abortable(Promise<std::vector<BrowserElementHandlePtr>>,
                                                                              std::function<void()>);
template Promise<platform::RunningApp> MacroRunner::abortable(Promise<platform::RunningApp>, std::function<void()>);
template Promise<CurrentTabResponse> MacroRunner::abortable(Promise<CurrentTabResponse>, std::function<void()>);
template Promise<PageLoadWaitStatus> MacroRunner::abortable(Promise<PageLoadWaitStatus>, std::function<void()>);
template Promise<UserResolvableErrorResolution> MacroRunner::abortable(Promise<UserResolvableErrorResolution>,
                                                                       std::function<void()>);

// --- The run -----------------------------------------------------------------------------------------------------

void MacroRunner::run(std::shared_ptr<Macro> runMacro, bool isNested, std::int64_t count, bool useMacroRepeatCount,
                      std::function<void()> completion) {
    const std::int64_t passes = useMacroRepeatCount ? runMacro->repeatCount.get() : count;
    if (isNested) {
        // A nested run belongs to the step that started it: it leaves the run's state as it found it.
        auto done = [this, savedPath = currentActionIndexPath.get(), savedMacro = macro,
                     completion = std::move(completion)] {
            currentActionIndexPath = savedPath;
            macro = savedMacro;
            if (completion) completion();
        };
        runNestedPasses(std::move(runMacro), passes, std::move(done));
        return;
    }
    // A call while a run is in progress is a repetition of it and starts nothing of its own.
    if (!isRunning) {
        startRunGeneration();
        isRunning = true;
        macro = runMacro;
        startingCursorPosition = flippedScreenPoint(services_.screens, services_.inputState);
        const auto& steps = runMacro->actions.get();
        if (std::any_of(steps.begin(), steps.end(), [](const auto& step) { return isBrowserAction(*step); }))
            services_.browserRequests.broadcastNewMacroStarting();
    }
    runPasses(std::move(runMacro), passes, runGeneration_, std::move(completion));
}

void MacroRunner::startRunGeneration() {
    // An aborted run whose chain never came back to its end: its callers still hear that it is over.
    if (unfinishedRun_) {
        unfinishedRun_.reset();
        runStopped.send("the macro was aborted");
        runFinished.send();
    }
    runQueues_.back()->retire();
    runQueues_.push_back(std::make_unique<RunQueue>(services_.mainQueue));
    main_ = *runQueues_.back();
    ++runGeneration_;
    unfinishedRun_ = runGeneration_;
    reset();
}

// Later passes come from here rather than from `run`, so an abort that lands between two passes is not taken for
// the end of a run and the start of a fresh one.
void MacroRunner::runPasses(std::shared_ptr<Macro> runMacro, std::int64_t passesLeft, std::uint64_t generation,
                            std::function<void()> completion) {
    if (generation != runGeneration_) return;
    if (passesLeft < 1) {
        currentActionIndexPath = {};
        isRunning = false;
        // Announced from the queue, so a caller hears it only after `run` has returned.
        main_.get().post([this, generation] { endRun(generation); });
        return;
    }
    currentActionIndexPath = {0};
    executeActions(runMacro->actions.get(), 0)
        .then(main_,
              [this, runMacro, passesLeft, generation] {
                  if (isAborted) return handleRunError(Failure::of(MacroAbortedError{}), false);
                  runPasses(runMacro, passesLeft - 1, generation, {});
              })
        .recover(main_, [this](const Failure& failure) { handleRunError(failure, false); })
        .ensure(main_, [this, completion = std::move(completion)] { finishRun(false, completion); });
}

void MacroRunner::endRun(std::uint64_t generation) {
    if (unfinishedRun_ != generation) return;
    unfinishedRun_.reset();
    runFinished.send();
}

void MacroRunner::runNestedPasses(std::shared_ptr<Macro> nested, std::int64_t passesLeft, std::function<void()> done) {
    if (passesLeft < 1) {
        done();
        return;
    }
    ++nestingDepth_;
    macro = nested;
    currentActionIndexPath = {0};
    auto actions = nested->actions.get();
    executeActions(std::move(actions), 0)
        .then(main_,
              [this, nested, passesLeft, done] {
                  --nestingDepth_;
                  runNestedPasses(nested, passesLeft - 1, done);
              })
        .recover(main_, [this, done](const Failure& failure) {
            --nestingDepth_;
            // Too deep a nesting ends the whole run: it is reported once, by the run at the top.
            if (!nestedRunTooDeep_) handleRunError(failure, true);
            if (failure.is<MacroAbortedError>() || isAborted) nestedRunStopped_ = true;
            done();
        });
}

void MacroRunner::finishRun(bool isNested, std::function<void()> completion) {
    if (!isNested && startingCursorPosition) {
        platform::SynthEvent move{.type = platform::SynthType::mouseMoved, .location = *startingCursorPosition};
        postEvents({move}, 10).then(main_, [completion] {
            if (completion) completion();
        });
        return;
    }
    if (completion) completion();
}

void MacroRunner::moveCursorBack() {
    if (!startingCursorPosition) return;
    postEvents({platform::SynthEvent{.type = platform::SynthType::mouseMoved, .location = *startingCursorPosition}}, 10);
}

void MacroRunner::reset() {
    if (!isAborted) currentActionIndexPath = {};
    macro = nullptr;
    isAborted = false;
    isRunning = false;
    isPaused = false;
    unpauseCallback = nullptr;
    tabIDToUnconsumedLoadCountMap.clear();
    tabIDContentLoadCallbacksMap.clear();
    pendingPageLoadCount = 0;
    startingCursorPosition.reset();
    actionIDToAXUIElementCache.clear();
    if (auto remove = std::exchange(removeCyborgContinuationEventListener, nullptr)) remove();
    // Whatever a finished chain still waits on is dropped without settling: nobody listens any more.
    for (auto& [id, hook] : std::exchange(abortHooks_, {}))
        if (hook.cancel) hook.cancel();
    if (auto restore = std::exchange(pendingPasteboardRestore_, nullptr)) restore();
    restoreOwnWindowFrame(std::exchange(pendingOwnWindowRestore_, nullptr));
    // What one run learnt or decided is not the next run's.
    windowsChosenForStep_.clear();
    elementsChosenForStep_.clear();
    nestedRunStopped_ = false;
    nestedRunTooDeep_ = false;
    nestingDepth_ = 0;
}

void MacroRunner::abort() {
    if (isAborted) return;
    objectWillChange.send();
    isRunning = false;
    isAborted = true;
    services_.browserRequests.broadcastAbort();
    if (auto remove = std::exchange(removeCyborgContinuationEventListener, nullptr)) remove();
    fireAbortHooks();
}

Promise<void> MacroRunner::executeActions(ActionList actions, std::size_t index) {
    auto [promise, resolver] = Promise<void>::pending();
    runStepsFrom(std::make_shared<StepLoop>(StepLoop{std::move(actions), index, resolver}));
    return promise;
}

// One resolver carries the whole list, so a long macro keeps nothing per finished step.
void MacroRunner::runStepsFrom(const std::shared_ptr<StepLoop>& loop) {
    if (isAborted) {
        loop->resolver.reject(aborted());
        return;
    }
    const auto index = loop->index;
    if (index >= loop->actions.size()) {
        loop->resolver.fulfill();
        return;
    }
    if (!currentActionIndexPath.get().empty()) currentActionIndexPath.modify([index](auto& path) { path.back() = index; });
    const auto& step = loop->actions[index];
    const bool consecutive = index >= 1 && isConsecutiveKeystroke(*loop->actions[index - 1], *step);
    executeAction(step, index == 0, consecutive)
        .then(main_,
              [this, loop] {
                  ++loop->index;
                  runStepsFrom(loop);
              })
        .recover(main_, [loop](const Failure& failure) { loop->resolver.reject(failure); });
}

Promise<void> MacroRunner::executeAction(const std::shared_ptr<Action>& action, bool isFirstStep,
                                         bool isConsecutiveKeystroke) {
    return preActionWait(isConsecutiveKeystroke, action, isFirstStep)
        .then(main_, [this] { return waitWhilePaused(); })
        .then(main_, [this, action] { return performAction(action); })
        .ensure(main_, [this, id = action->id()] {
            windowsChosenForStep_.erase(id);
            elementsChosenForStep_.erase(id);
        });
}

Promise<void> MacroRunner::preActionWait(bool isConsecutiveKeystroke, const std::shared_ptr<Action>& action,
                                         bool isFirstStep) {
    if (isConsecutiveKeystroke) return pause(100ms);
    return waitBeforeAction(action, isFirstStep, nullptr);
}

Promise<void> MacroRunner::waitWhilePaused() {
    if (!isPaused.get()) return Promise<void>::fulfilled();
    auto [promise, resolver] = Promise<void>::pending();
    unpauseCallback = [this, resolver] {
        if (!isAborted) resolver.fulfill();
    };
    return abortable(promise);
}

Promise<void> MacroRunner::pause(Duration d) {
    if (isAborted) return Promise<void>::rejected(aborted());
    auto [promise, resolver] = Promise<void>::pending();
    auto& queue = services_.mainQueue;
    const TimerId timer = queue.postAfter(d, [resolver] { resolver.fulfill(); });
    return abortable(promise, [&queue, timer] { queue.cancel(timer); });
}

Promise<void> MacroRunner::settle(Duration d) { return after(main_, d); }

Promise<void> MacroRunner::invalidClickCount() {
    return Promise<void>::rejected(Failure::of(UnresolvableError{localized("the click count of this step isn't valid."), false}));
}

Promise<void> MacroRunner::performAction(const std::shared_ptr<Action>& action) {
    if (isAborted) return Promise<void>::rejected(aborted());
    const auto type = action->actionType();
    switch (type) {
    case ActionType::systemKeystroke:
    case ActionType::browserKeystroke:
        return eventsForAction(action)
            .then(main_, [this](const SynthesizedEvents& events) { return postEvents(events, 10); })
            .then(main_, [this, action] { return waitAfterCopyKeystroke(*action); });
    case ActionType::typedText: {
        auto step = std::dynamic_pointer_cast<TypedTextAction>(action);
        return postTypedText([step]() -> const std::vector<std::string>& { return step->keyStrings(); }, 2);
    }
    case ActionType::browserTypedText: {
        auto& step = dynamic_cast<BrowserTypedTextAction&>(*action);
        auto text = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{step.resolvedText()});
        step.recordFixtureDataUse();
        return postTypedText(std::move(text), 2);
    }
    case ActionType::activateApp:
        return executeActivateAppAction(dynamic_cast<const ActivateAppAction&>(*action));
    case ActionType::executeAppleScript:
        return executeAppleScriptAction(dynamic_cast<const ExecuteAppleScriptAction&>(*action));
    case ActionType::paste: return executePasteAction(dynamic_cast<const PasteAction&>(*action));
    case ActionType::executeQuilloryMacro:
        return executeQuilloryMacroAction(dynamic_cast<const ExecuteQuilloryMacroAction&>(*action));
    case ActionType::executeAppleShortcut:
        return executeAppleShortcutAction(dynamic_cast<const ExecuteAppleShortcutAction&>(*action));
    case ActionType::cyborgWait: return waitForKeyPress();
    case ActionType::insertDate: {
        auto& step = dynamic_cast<const InsertDateAction&>(*action);
        return postEvents(typedTextEvents(step.formattedCurrentDate(services_.clock, services_.locale)), 10);
    }
    case ActionType::systemClick: {
        auto step = std::dynamic_pointer_cast<SystemClickAction>(action);
        // A stored click count below one would post a click that is no click; one past any person's would post
        // a series without end.
        if (!isValidClickCount(step->clickNumberState())) return invalidClickCount();
        return isCoordinateClickStrategy(step->clickTargetStrategy()) ? executeCoordinateClickAction(step)
                                                                      : executeIterableAttributeIdentifiedClickAction(step);
    }
    case ActionType::browserClick: {
        auto step = std::dynamic_pointer_cast<BrowserClickAction>(action);
        if (!isValidClickCount(step->clickNumberState())) return invalidClickCount();
        return executeBrowserClickAction(step, std::nullopt);
    }
    case ActionType::menuItemClick: {
        auto& step = dynamic_cast<const MenuItemClickAction&>(*action);
        if (!isValidClickCount(step.clickNumberState())) return invalidClickCount();
        return executeMenuItemClickAction(step);
    }
    case ActionType::menuBarItemSelect:
        return executeMenuBarItemSelectAction(dynamic_cast<const MenuBarItemSelectAction&>(*action));
    case ActionType::dockItemClick: return clickDockItem(dynamic_cast<const DockItemClickAction&>(*action));
    case ActionType::newTabNavigation:
        return executeNewTabNavigationAction(std::dynamic_pointer_cast<NewTabNavigationAction>(action));
    case ActionType::browserMenuItemClick:
        return executeBrowserMenuItemClickAction(dynamic_cast<const BrowserMenuItemClickAction&>(*action));
    case ActionType::manualWait:
    case ActionType::waitForPageLoads: return Promise<void>::fulfilled();
    }
    return Promise<void>::fulfilled();
}

// --- Helpers -----------------------------------------------------------------------------------------------------

std::string MacroRunner::localized(std::string_view key) const { return services_.localizer.text(key, ""); }

bool MacroRunner::defaultsFlag(std::string_view key) const {
    auto value = services_.defaults.object(key);
    auto* flag = value ? value->get<bool>() : nullptr;
    return flag && *flag;
}

void MacroRunner::logAnalyticsEvent(std::string name, platform::PropertyMap properties) {
    if (!defaultsFlag("isUsageDataCollectionEnabled")) return;
    services_.analytics.logEvent(std::move(name), std::move(properties));
}

} // namespace quillory
