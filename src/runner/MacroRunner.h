#pragma once

#include "browser/ExtensionRequestClient.h"
#include "core/Failure.h"
#include "core/Localizer.h"
#include "core/Promise.h"
#include "core/Published.h"
#include "core/Queue.h"
#include "core/Subject.h"
#include "core/Uuid.h"
#include "elements/ElementHandle.h"
#include "input/ApplicationActivator.h"
#include "input/SystemEvent.h"
#include "input/SystemEventListener.h"
#include "model/Action.h"
#include "model/LogSink.h"
#include "model/Macro.h"
#include "platform/AccessibilityTree.h"
#include "platform/Alerts.h"
#include "platform/Analytics.h"
#include "platform/AppleScriptRunner.h"
#include "platform/CrashReporter.h"
#include "platform/EventPoster.h"
#include "platform/InputState.h"
#include "platform/KeyboardLayout.h"
#include "platform/Pasteboard.h"
#include "platform/ProcessRunner.h"
#include "platform/Screens.h"
#include "platform/Sounds.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "platform/WindowList.h"
#include "platform/Workspace.h"
#include "runner/errors/RunErrors.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

class LocaleSettings;
class PasteAction;
class ActivateAppAction;
class ExecuteAppleScriptAction;
class ExecuteAppleShortcutAction;
class ExecuteQuilloryMacroAction;
class WaitForPageLoadsAction;

using ActionList = std::vector<std::shared_ptr<Action>>;
using EventList = std::vector<platform::SynthEvent>;
using ElementHandlePtr = std::shared_ptr<const ElementHandle>;

// Flags of the modifiers for synthesized events: the generic flag, plus the device bits for the "both" cases.
std::uint64_t modifierEventFlags(Modifier modifier);
std::uint64_t modifierEventFlags(const ModifierSet& modifiers);
// ORs the set's flags into the event's.
void addModifierFlags(const ModifierSet& modifiers, platform::SynthEvent& event);
// Key down then key up of one character each, on virtual key 3, with the character's UTF-16 units and no flags.
EventList typedTextEvents(std::string_view text);
// [key down, key up] for the key code, with the two modifier sets.
EventList keystrokeEvents(std::uint16_t keyCode, const ModifierSet& keyDownModifiers, const ModifierSet& keyUpModifiers);

// Replays macros. One per process, on the main queue; every continuation of a run is a main-queue task.
class MacroRunner : public ObservableObject {
public:
    struct Services {
        Queue& mainQueue;
        platform::EventPoster& eventPoster;
        platform::KeyboardLayout& keyboardLayout;
        const platform::Screens& screens;
        const platform::InputState& inputState;
        const platform::WindowList& windowList;
        platform::Workspace& workspace;
        platform::AccessibilityTree& accessibility;
        platform::Pasteboard& pasteboard;
        platform::AppleScriptRunner& appleScripts;
        platform::ProcessRunner& processes;
        platform::Alerts& alerts;
        platform::Sounds& sounds;
        platform::Analytics& analytics;
        platform::CrashReporter& crashReporter;
        platform::UserDefaults& defaults;
        LogSink& log;
        const Localizer& localizer;
        const Clock& clock;
        const LocaleSettings& locale;
        ExtensionRequestClient& browserRequests;
        ApplicationActivator& activator;
        SystemEventListener& eventListener;
        // The store's macros, in list order.
        std::function<std::vector<std::shared_ptr<Macro>>()> storedMacros;
        // The main window, which carries the runner's sheets; null when there is none.
        std::function<platform::Window*()> mainWindow;
        // Brings this program to the front, ignoring other applications.
        std::function<void()> activateOwnApplication;
        // The extension-supported browser the user is working in.
        std::function<ExtensionSupportedBrowser()> currentBrowser;
        std::string supportAddress;
    };

    explicit MacroRunner(Services services);
    ~MacroRunner() override;
    MacroRunner(const MacroRunner&) = delete;
    MacroRunner& operator=(const MacroRunner&) = delete;

    // --- State -------------------------------------------------------------------------------------------------
    Published<std::vector<std::size_t>> currentActionIndexPath{*this};
    Published<bool> isExecutingQuickly{*this, true};
    bool isRunning = false;
    Published<bool> isPaused{*this, false};
    std::function<void()> unpauseCallback;
    std::shared_ptr<Macro> macro;
    bool isAborted = false;
    std::map<std::int64_t, std::int64_t> tabIDToUnconsumedLoadCountMap;
    std::map<std::int64_t, std::function<void()>> tabIDContentLoadCallbacksMap;
    std::map<std::int64_t, bool> tabIDHasUnconsumedNavigationStartsMap;
    std::map<std::int64_t, std::function<void()>> tabIDNavigationStartedCallbacksMap;
    std::map<Uuid, platform::AXElement> actionIDToAXUIElementCache;
    std::int64_t pendingPageLoadCount = 0;
    std::optional<Point> startingCursorPosition;
    std::function<void()> removeCyborgContinuationEventListener;

    // Windows the user chose, by bundle identifier and then by recorded window id, for the life of the process.
    struct IdentifiedWindow {
        platform::AXElement window;
        std::int64_t windowNumber = 0;
    };
    std::map<std::string, std::map<std::int64_t, IdentifiedWindow>> identifiedWindowCache;

    // --- The run ---------------------------------------------------------------------------------------------
    void run(std::shared_ptr<Macro> macro, bool isNested, std::int64_t count, bool useMacroRepeatCount,
             std::function<void()> completion = {});
    void reset();
    void abort();
    Promise<void> executeActions(ActionList actions, std::size_t index);
    Promise<void> executeAction(const std::shared_ptr<Action>& action, bool isFirstStep, bool isConsecutiveKeystroke);
    Promise<void> preActionWait(bool isConsecutiveKeystroke, const std::shared_ptr<Action>& action, bool isFirstStep);
    Promise<void> waitWhilePaused();
    Promise<void> performAction(const std::shared_ptr<Action>& action);
    void finishRun(bool isNested, std::function<void()> completion);
    Promise<void> pause(Duration d);

    // --- Failures --------------------------------------------------------------------------------------------
    // A run of the top level that stopped on a failure or an abort, with the failure's message; a command line
    // that started the run has no sheet to read it from.
    Subject<std::string> runStopped;
    void handleRunError(const Failure& error, bool isNested);
    void reportUnresolvableError(const std::string& message, bool shouldReport);

    // --- Events ----------------------------------------------------------------------------------------------
    // Posts one event at a time with `delayMilliseconds` after each; never fails.
    Promise<void> postEvents(EventList events, std::int64_t delayMilliseconds);
    Promise<EventList> eventsForAction(const std::shared_ptr<Action>& action);
    Promise<void> waitAfterCopyKeystroke(const Action& action);

    // --- Step executors --------------------------------------------------------------------------------------
    Promise<void> executePasteAction(const PasteAction& action);
    Promise<void> pasteKeystroke();
    // Absent: the pasteboard gave no item list.
    using SavedPasteboard = std::optional<std::vector<platform::PasteboardItem>>;
    void restorePasteboard(const SavedPasteboard& saved, std::int64_t changeCountOfOurWrite);
    Promise<void> executeActivateAppAction(const ActivateAppAction& action);
    Promise<void> executeAppleScriptAction(const ExecuteAppleScriptAction& action);
    Promise<void> executeAppleShortcutAction(const ExecuteAppleShortcutAction& action);
    Promise<void> executeQuilloryMacroAction(const ExecuteQuilloryMacroAction& action);
    Promise<void> waitForKeyPress();

    // --- Waits before a step ---------------------------------------------------------------------------------
    Promise<void> waitBeforeAction(const std::shared_ptr<Action>& action, bool isFirstStep, ElementHandlePtr elementHandle);
    Promise<void> waitForPendingPageLoads(const std::shared_ptr<Action>& action, std::int64_t attempts,
                                          std::int64_t firstDelayMilliseconds);
    // The system click's preparation. Its element search and window work come with the click step; until then it
    // is the page-load settling that every click needs.
    Promise<void> prepareSystemClick(const std::shared_ptr<Action>& action, ElementHandlePtr elementHandle,
                                     bool isFirstStep);
    void waitForPageLoads(Resolver<PageLoadWaitStatus> resolver, std::int64_t tabID, std::int64_t count,
                          std::optional<std::uint64_t> pageLoadWaitTime);
    void handleContentLoaded(std::int64_t tabID);
    void handleNavigationStarted(std::int64_t tabID);

    // --- The target application ------------------------------------------------------------------------------
    Promise<void> ensureAppIsRunning(const std::shared_ptr<Action>& action);
    Promise<platform::RunningApp> getRunningApplicationAndLaunchIfNecessary(const AccessibilityApp& app);
    void openApplication(Resolver<platform::RunningApp> resolver, const platform::Path& url, const AccessibilityApp& app);
    Promise<void> bringAppToFront(const std::shared_ptr<Action>& action);
    Promise<void> activateApplication(const platform::RunningApp& application);
    void launchAppAndAnswer(bool shouldLaunchAutomaticallyInFuture, Resolver<UserResolvableErrorResolution> resolver,
                            const AccessibilityApp& app);
    // `tabOpened` false: answers `pageLoaded`.
    void activateBrowserAndAnswer(ExtensionSupportedBrowser browser, Resolver<UserResolvableErrorResolution> resolver,
                                  bool tabOpened);
    void answerWithChosenWindow(const std::vector<platform::AXElement>& windows, int selectedIndex,
                                Resolver<UserResolvableErrorResolution> resolver);
    void answerWithChosenElement(const std::vector<platform::AXElement>& elements, int selectedIndex,
                                 Resolver<UserResolvableErrorResolution> resolver);

    // --- Resolutions -----------------------------------------------------------------------------------------
    void presentUserResolvableError(Resolver<UserResolvableErrorResolution> resolver, const UserResolvableError& error,
                                    const std::shared_ptr<Action>& action);
    // Wraps the prompt in a promise.
    Promise<UserResolvableErrorResolution> askUser(const UserResolvableError& error, const std::shared_ptr<Action>& action);
    Promise<void> handleApplicationNotRunning(const Failure& failure, const std::shared_ptr<Action>& action);
    Promise<void> applyApplicationLaunchedResolution(const UserResolvableErrorResolution& resolution,
                                                     const std::shared_ptr<Action>& action);
    enum class PageLoadRetryForm { keystrokeGroup, elementClick, coordinateClick };
    Promise<void> handlePageDidntLoad(const Failure& failure, const std::shared_ptr<Action>& action,
                                      ElementHandlePtr elementHandle, PageLoadRetryForm form);
    // Stores a chosen window for the recorded window's id; gives the chosen window.
    std::expected<platform::AXElement, Failure> rememberIdentifiedWindow(const UserResolvableErrorResolution& resolution,
                                                                         const std::string& bundleIdentifier,
                                                                         std::int64_t recordedWindowID);
    Promise<void> applyContinueWithoutResizingResolution(const UserResolvableErrorResolution& resolution);

    // Open registrations that an abort must drop: paused steps, key-press waits, requests, prompts, activations.
    std::size_t pendingAbortHooks() const { return abortHooks_.size(); }

private:
    struct StepLoop;

    // A promise that also rejects with MacroAbortedError when the run is aborted while it is pending; `cancel`
    // then drops whatever the wait registered.
    template <class T>
    Promise<T> abortable(Promise<T> promise, std::function<void()> cancel = {});
    struct AbortHook {
        std::function<void()> cancel; // drops the registration
        std::function<void()> reject; // settles the waiting promise
    };
    std::uint64_t addAbortHook(AbortHook hook);
    void removeAbortHook(std::uint64_t id);
    void fireAbortHooks();

    void runStepsFrom(const std::shared_ptr<StepLoop>& loop);
    void runNestedPasses(std::shared_ptr<Macro> nested, std::int64_t passesLeft, std::function<void()> completion);
    void moveCursorBack();
    void logAnalyticsEvent(std::string name, platform::PropertyMap properties);
    bool defaultsFlag(std::string_view key) const;
    std::string localized(std::string_view key) const;
    Promise<void> keystrokeStages(const std::shared_ptr<Action>& action, bool isFirstStep, ElementHandlePtr elementHandle);
    Promise<void> systemClickStages(const std::shared_ptr<Action>& action, bool isFirstStep, ElementHandlePtr elementHandle);
    Promise<void> browserStages(const std::shared_ptr<Action>& action);
    Promise<void> pageLoadStages(const std::shared_ptr<WaitForPageLoadsAction>& action, const std::shared_ptr<Action>& step,
                                 ElementHandlePtr elementHandle);
    bool isAnyInstanceRunning(std::string_view bundleIdentifier);

    Services services_;
    Queue& main_;
    std::map<std::uint64_t, AbortHook> abortHooks_;
    // A nested run that the user stopped from a prompt: its step stops the outer run too.
    bool nestedRunStopped_ = false;
    // Resolution prompts on screen, at most one at a time.
    int openPromptSheets_ = 0;
    std::uint64_t nextAbortHook_ = 1;
};

} // namespace quillory
