#pragma once

#include "browser/BrowserEvent.h"
#include "browser/ExtensionRequestClient.h"
#include "core/Failure.h"
#include "core/Localizer.h"
#include "core/Promise.h"
#include "core/Published.h"
#include "core/Queue.h"
#include "core/Subject.h"
#include "core/Uuid.h"
#include "elements/ElementHandle.h"
#include "elements/AttributeIdentifiedAXUIElementHandle.h"
#include "elements/AccessibilityWindow.h"
#include "elements/AttributeIdentifier.h"
#include "elements/ClickTargetStrategy.h"
#include "elements/ElementClickTarget.h"
#include "elements/NeighboringElement.h"
#include "input/ApplicationActivator.h"
#include "input/ElementAtPoint.h"
#include "input/SystemEvent.h"
#include "input/SystemEventListener.h"
#include "model/Action.h"
#include "model/Corner.h"
#include "model/LogSink.h"
#include "model/Macro.h"
#include "platform/AccessibilityTree.h"
#include "platform/Alerts.h"
#include "platform/Telemetry.h"
#include "platform/AppleScriptRunner.h"
#include "platform/Bundle.h"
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
#include "errors/RunErrors.h"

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
class SystemClickAction;
class MenuBarItemSelectAction;
class MenuItemClickAction;
class DockItemClickAction;
class BrowserClickAction;
class BrowserMenuItemClickAction;
class NewTabNavigationAction;
struct ClickPointResponse;
struct TopLevelMenuBarItemHandle;

using ActionList = std::vector<std::shared_ptr<Action>>;
using SynthesizedEvents = std::vector<platform::SynthEvent>;
using ElementHandlePtr = std::shared_ptr<const ElementHandle>;

using platform::AXElement;
using SystemClickPtr = std::shared_ptr<SystemClickAction>;
using ItemHandle = AttributeIdentifiedAXUIElementHandle;

// One click: [button down, button up, flags-changed with no flags], the first two with the click state and the
// modifiers' flags.
SynthesizedEvents mouseClickEvents(std::int64_t button, std::int64_t clickState, const ModifierSet& modifiers, Point at);
// The clicks for every click state from `firstClickState` to `lastClickState`, in rising order.
SynthesizedEvents multiClickEvents(std::int64_t firstClickState, std::int64_t lastClickState, std::int64_t button,
                           const ModifierSet& modifiers, Point at);
// One left click at the centre of the element's frame; absent when the frame cannot be read.
std::optional<SynthesizedEvents> clickEventsAtElementCentre(platform::AccessibilityTree& tree, const AXElement& element);
// A point given as distances inwards from a corner of `base`.
Point pointFromCorner(const Rect& base, Point offset, Corner corner);
// Screen- and window-relative clicks; the other strategies find an element.
bool isCoordinateClickStrategy(const ClickTargetStrategy& strategy);
// The recorded offset inside an element's frame when it still fits the frame, else the frame's centre.
Point elementClickPoint(const Rect& frame, const std::optional<Point>& offset);
// Wheel events in pixels: the horizontal one when dx is not zero, then the vertical one. A delta that is not
// finite or does not fit 32 bits is left out.
SynthesizedEvents scrollWheelEvents(double dx, double dy);

// A click recorded this close to a window corner keeps its distance from that corner when the window resizes.
inline constexpr double cornerAnchorDistanceLimit = 400.0;

// Narrowing steps of the element search; each keeps the input order.
std::vector<AXElement> elementsSpanningLocations(platform::AccessibilityTree& tree, const std::vector<AXElement>& elements,
                                                 const std::vector<Point>& points);
std::vector<AXElement> elementsWithPlaceholderValue(platform::AccessibilityTree& tree,
                                                    const std::vector<AXElement>& elements, std::string_view placeholder);
std::optional<AXElement> cornerAnchoredElement(platform::AccessibilityTree& tree, Corner corner,
                                               const AccessibilityWindow& recordedWindow, Point recordedClick,
                                               const Rect& liveWindowFrame, const std::vector<AXElement>& candidates);
std::vector<AXElement> cornerAnchoredElements(platform::AccessibilityTree& tree, const std::vector<Corner>& corners,
                                              const AccessibilityWindow& recordedWindow, Point recordedClick,
                                              const Rect& liveWindowFrame, const std::vector<AXElement>& candidates);
bool areAllSameElement(const std::vector<AXElement>& elements, const AXElement& element);
std::optional<AXElement> firstElementWithAttributeValue(platform::AccessibilityTree& tree,
                                                        const std::vector<AXElement>& elements, std::string_view value,
                                                        std::string_view attribute);
std::optional<platform::RunningApp> runningApplicationNamed(const std::vector<platform::RunningApp>& applications,
                                                            std::string_view name);
// The screen holding a point 3 pt inside one of the rectangle's corners, tried in a fixed order.
std::optional<platform::ScreenInfo> screenContainingCornerOf(const platform::Screens& screens, const Rect& rect);

// Flags of the modifiers for synthesized events: the generic flag, plus the device bits for the "both" cases.
std::uint64_t modifierEventFlags(Modifier modifier);
std::uint64_t modifierEventFlags(const ModifierSet& modifiers);
// ORs the set's flags into the event's.
void addModifierFlags(const ModifierSet& modifiers, platform::SynthEvent& event);
// Key down then key up of one character each, on virtual key 3, with the character's UTF-16 units and no flags.
SynthesizedEvents typedTextEvents(std::string_view text);
// [key down, key up] for the key code, with the two modifier sets.
SynthesizedEvents keystrokeEvents(std::uint16_t keyCode, const ModifierSet& keyDownModifiers, const ModifierSet& keyUpModifiers);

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
        // Runs the element searches' workers.
        Dispatcher& dispatcher;
        ElementAtPoint& elementAtPoint;
        // The store's macros, in list order.
        std::function<std::vector<std::shared_ptr<Macro>>()> storedMacros;
        // The main window, which carries the runner's sheets; null when there is none.
        std::function<platform::Window*()> mainWindow;
        // Brings this program to the front, ignoring other applications.
        std::function<void()> activateOwnApplication;
        // The extension-supported browser the user is working in.
        std::function<ExtensionSupportedBrowser()> currentBrowser;
        std::string supportAddress;
        // The "concurrentDownloadsStatus" notification, after the runner's pause flag followed the download count.
        std::function<void()> concurrentDownloadsStatusChanged;
        // Applies an identification strategy the extension switched to on the running macro's step, then saves.
        std::function<void(Macro&, std::string_view strategy, const Uuid& actionID)> changeNodeIdentificationStrategy;
        // This program's own bundle identifier, whose window a click may have to move aside.
        std::string ownBundleIdentifier = std::string(platform::defaultBundleIdentifier);
        // True while a stop asked from outside the main loop (a signal) waits to become an abort; the posting of
        // events holds still meanwhile, and a text being typed is left off between its characters. Any thread.
        std::function<bool()> interruptRequested = {};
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
    // A wait that an abort ends at once, rejecting with MacroAbortedError and cancelling its timer.
    Promise<void> pause(Duration d);

    // --- Failures --------------------------------------------------------------------------------------------
    // A run of the top level that stopped on a failure or an abort, with the failure's message; a command line
    // that started the run has no sheet to read it from.
    Subject<std::string> runStopped;
    // Once per top-level run, when the runner is done with it: after its last pass, when it stopped, or at once
    // when it had no pass to run. The completion of `run` comes after the first pass only.
    Subject<void> runFinished;
    void handleRunError(const Failure& error, bool isNested);
    void reportUnresolvableError(const std::string& message, bool shouldReport);

    // --- Events ----------------------------------------------------------------------------------------------
    // Posts one event at a time with `delayMilliseconds` after each, in chunks that end where nothing is held
    // down; an abort stops it between two chunks (rejecting with MacroAbortedError), never inside one.
    Promise<void> postEvents(SynthesizedEvents events, std::int64_t delayMilliseconds);
    // Why the events must not be posted: a press or release outside every screen.
    std::optional<Failure> clickOutsideEveryScreen(const SynthesizedEvents& events) const;
    // The same for the joined pieces of a text, whose events are made a chunk at a time, so memory stays flat in
    // the text's length. The function gives the pieces and is asked again for every chunk.
    Promise<void> postTypedText(std::function<const std::vector<std::string>&()> pieces, std::int64_t delayMilliseconds);
    Promise<void> postTypedText(std::shared_ptr<const std::vector<std::string>> pieces, std::int64_t delayMilliseconds);
    Promise<SynthesizedEvents> eventsForAction(const std::shared_ptr<Action>& action);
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
    // From any thread: the extension's page-load, download and strategy events. The runner's state changes only
    // in the main-queue task each event posts.
    void handleBrowserEvent(const BrowserEventPtr& event);
    void handleIdentificationStrategyChanged(const Uuid& actionID, const std::string& newStrategy);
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

    // --- Click events ----------------------------------------------------------------------------------------
    Promise<SynthesizedEvents> clickEvents(const SystemClickPtr& step);
    SynthesizedEvents clickEventsInWindow(std::optional<AXElement> window, const SystemClickAction& step);
    std::expected<SynthesizedEvents, Failure> clickEventsAtElement(const AXElement& element, const SystemClickAction& step,
                                                           const ElementClickTarget& target);
    std::expected<SynthesizedEvents, Failure> clickEventsAtNeighbor(const AXElement& neighbor, const NeighboringElement& neighboring,
                                                            const SystemClickAction& step);

    // --- Finding an element by its attributes ------------------------------------------------------------------
    Promise<AXElement> elementForAttributeIdentifiedClickAction(const SystemClickPtr& step, const ItemHandle* handle,
                                                                const AXElement& window);
    std::vector<AXElement> elementsMatchingAttributeIdentifiers(
        const std::vector<AttributeIdentifier>& identifiers, AccessibilityRole role,
        std::optional<AccessibilityRole> ancestorRole, const ListAncestorRoleType& listAncestorRoleType,
        const ItemHandle* handle, const AXElement& window, const std::optional<std::vector<Point>>& expectedLocations,
        std::optional<Size> elementSize);
    std::vector<AXElement> elementsAtLocationsMatching(const std::vector<Point>& points, std::string_view attribute,
                                                       const std::vector<AttributeIdentifier>& identifiers);
    std::optional<Point> expectedClickLocation(const SystemClickAction& step, std::optional<AXElement> window);

    // --- Settling and scrolling --------------------------------------------------------------------------------
    Promise<Point> clickPointForAttributeIdentifiedClickAction(const SystemClickPtr& step, const AXElement& window);
    Promise<Point> prepareElementForClick(const AXElement& element, const SystemClickPtr& step);
    // True when the element moved at least once.
    Promise<bool> waitForElementToStopMoving(const AXElement& element, std::int64_t budgetMilliseconds);
    Promise<void> scrollElementIntoView(const AXElement& element, const SystemClickAction& step);
    Promise<void> scrollElementWithinAncestors(const AXElement& element, const AXElement& ancestor, bool isChrome);
    // Wheels the scroll area around an element without a place toward it until it has one, at most `scrollsLeft` times.
    Promise<void> scrollUnplacedElementIntoView(const AXElement& element, int scrollsLeft);
    bool isElementWithinScrollAreas(const AXElement& element, std::optional<AXElement> ancestor = std::nullopt);
    std::expected<Point, Failure> clickPointOfElement(const AXElement& element, const SystemClickAction& step);

    // --- Windows -----------------------------------------------------------------------------------------------
    Promise<std::optional<AXElement>> windowForClickAction(const SystemClickPtr& step);
    Promise<AXElement> identifyWindowOrAsk(const AccessibilityWindow& window, const std::string& appName,
                                           const std::string& bundleIdentifier, const SystemClickPtr& step);
    std::expected<AXElement, Failure> identifyWindow(const AccessibilityWindow& window, std::string_view appName,
                                                     const std::string& bundleIdentifier);
    Promise<void> resizeWindowBeforeAction(const AXElement& window, const SystemClickPtr& step);
    // Fails with "the window is no longer open." when the window's frame cannot be read.
    std::expected<void, Failure> bringClickPointIntoView(const AXElement& window, std::string_view bundleIdentifier,
                                                         const std::optional<platform::RunningApp>& frontmost, Point point);
    void hideAppCoveringPoint(const platform::RunningApp& application, Point point);
    std::optional<std::vector<Point>> candidateClickPoints(const SystemClickAction& step, std::optional<AXElement> window);
    Promise<std::optional<AXElement>> waitForAttributeIdentifiedElement(std::optional<AXElement> window,
                                                                        std::int64_t timeoutMilliseconds,
                                                                        const SystemClickPtr& step,
                                                                        std::vector<AttributeIdentifier> identifiers,
                                                                        AccessibilityRole role,
                                                                        const ElementClickTarget& target);
    struct ElementSearchInputs {
        std::vector<AttributeIdentifier> identifiers;
        AccessibilityRole role = AccessibilityRole::generic;
        std::optional<AccessibilityRole> ancestorRole;
        ListAncestorRoleType listAncestorRoleType;
        std::optional<Size> elementSize;
        std::optional<std::vector<Point>> points;
    };
    Promise<std::optional<AXElement>> pollForElement(MonotonicTime start, std::int64_t intervalMilliseconds,
                                                     std::int64_t timeoutMilliseconds, AccessibilityWindow recordedWindow,
                                                     std::string appName, std::string bundleIdentifier,
                                                     std::shared_ptr<const ElementSearchInputs> inputs);
    Promise<void> moveCursorToExpectedClickPoint(const SystemClickAction& step, std::optional<AXElement> window);

    // --- Preparing and performing a system click ---------------------------------------------------------------
    Promise<std::optional<AXElement>> findStepWindowWithRetries(const SystemClickPtr& step, bool followsActivation);
    Promise<std::optional<AXElement>> findElementWithFallback(std::optional<AXElement> window, const SystemClickPtr& step,
                                                              bool followsActivation,
                                                              std::vector<AttributeIdentifier> identifiers);
    Promise<void> executeCoordinateClickAction(const SystemClickPtr& step);
    Promise<void> executeIterableAttributeIdentifiedClickAction(const SystemClickPtr& step);
    Promise<void> executeSystemClickAction(const SystemClickPtr& step, std::optional<AXElement> window);
    Promise<void> executeAttributeIdentifiedClickAction(const SystemClickPtr& step, std::vector<ItemHandle> handles);
    Point screenRelativeClickPoint(const SystemClickAction& step);
    Point windowRelativeClickPoint(const SystemClickAction& step, const Rect& windowFrame);
    using OwnWindowFrameBox = std::shared_ptr<std::optional<Rect>>;
    void clearOwnWindowFromClickPoint(const SystemClickAction& step, const OwnWindowFrameBox& box, Point point);
    void restoreOwnWindowFrame(const OwnWindowFrameBox& box);
    std::expected<std::vector<ItemHandle>, Failure> listItemHandles(const AXElement& found, const ElementClickTarget& target,
                                                                    const AXElement& window);
    std::vector<ItemHandle> trimListItems(std::vector<ItemHandle> handles, const SystemClickAction& step);
    std::expected<SynthesizedEvents, Failure> clickListItem(const AXElement& element, const ItemHandle& handle,
                                                    const SystemClickAction& step, const std::string& bundleIdentifier,
                                                    const std::optional<platform::RunningApp>& previouslyFrontmost);

    // --- Menus -------------------------------------------------------------------------------------------------
    Promise<void> executeMenuBarItemSelectAction(const MenuBarItemSelectAction& step);
    Promise<void> executeMenuItemClickAction(const MenuItemClickAction& step);
    // The menu that dropped down below the item, re-clicking the item when it did not.
    Promise<AXElement> waitForMenuBelowItem(const Rect& itemFrame, const SynthesizedEvents& itemClick);
    std::optional<AXElement> matchingMenuExtra(const std::vector<AXElement>& extras, const TopLevelMenuBarItemHandle& handle,
                                               std::string_view bundleIdentifier);
    std::optional<AXElement> findOpenMenuNearPointer();
    // What `look` finds, asked again every 50 ms up to `attempts` more times; "couldn't find the menu." after.
    Promise<AXElement> pollForMenu(std::function<std::optional<AXElement>()> look, int attempts);
    using FrameBox = std::shared_ptr<Rect>;
    Promise<void> scrollMenuItemIntoView(const AXElement& item, const FrameBox& frame);
    Promise<void> clickMenuItemPath(const std::vector<std::string>& path, const AXElement& menu, std::int64_t button,
                                    std::int64_t clickCount, const ModifierSet& modifiers);
    // Fails when the last level is not found: what is clicked then would not be what the step chose.
    Promise<void> findMenuItemPathElements(const std::vector<std::vector<std::string>>& levels, const AXElement& menu,
                                           std::int64_t button, std::int64_t clickCount, const ModifierSet& modifiers);
    Promise<void> hoverAndClickMenuItems(std::vector<AXElement> items, std::int64_t button, std::int64_t clickCount,
                                         ModifierSet modifiers);

    // --- The Dock ----------------------------------------------------------------------------------------------
    Promise<void> clickDockItem(const DockItemClickAction& step);
    Promise<void> revealDockIfHidden();
    Promise<void> clickNestedDockItems(std::vector<std::string> names, const AXElement& dockItem);
    std::optional<AXElement> findDockItem(const std::vector<AXElement>& items, const DockItemClickAction& step);

    // --- Browser clicks and new tabs ---------------------------------------------------------------------------
    using BrowserClickPtr = std::shared_ptr<BrowserClickAction>;
    using AnsweredCell = std::shared_ptr<bool>;
    Promise<void> executeBrowserClickAction(const BrowserClickPtr& step, std::optional<std::int64_t> nodeIndexHint);
    Promise<void> performBrowserClick(const BrowserClickPtr& step, BrowserElementHandlePtr handle,
                                      std::optional<std::int64_t> nodeIndexHint);
    Promise<void> executeIterableBrowserClick(const BrowserClickPtr& step, std::vector<BrowserElementHandlePtr> handles,
                                              std::int64_t index);
    void nudgeBrowserWindow(const AnsweredCell& answered, ExtensionSupportedBrowser browser,
                            const platform::RunningApp& application, const BrowserClickPtr& step);
    Promise<ClickPointResponse> requestBrowserClick(const BrowserClickPtr& step, BrowserElementHandlePtr handle,
                                                    std::optional<std::int64_t> nodeIndexHint);
    Promise<void> completeBrowserClick(const ClickPointResponse& answer, const AnsweredCell& answered,
                                       const BrowserClickPtr& step);
    Promise<void> recoverBrowserClickError(const Failure& error, ExtensionSupportedBrowser browser,
                                           const BrowserClickPtr& step, BrowserElementHandlePtr handle);
    Promise<void> recoverSiblingHandlesError(const Failure& error, const BrowserClickPtr& step);
    Promise<void> executeNewTabNavigationAction(const std::shared_ptr<NewTabNavigationAction>& step);
    // Raises the browser window and moves the pointer over the step's recorded point; never fails.
    Promise<void> raiseWindowAndMovePointer(const BrowserClickAction& step, std::optional<AXElement> window);
    Promise<void> executeBrowserMenuItemClickAction(const BrowserMenuItemClickAction& step);
    // The open menu near the pointer, else the element under the page's focused select element.
    Promise<AXElement> findBrowserSelectMenu();
    AXElement menuForSelectElement(const AXElement& element);
    // A point in the current browser's page viewport, on the screen.
    std::expected<Point, Failure> screenPointForPagePoint(Point pagePoint);

    // Open registrations that an abort must drop: paused steps, key-press waits, requests, prompts, activations.
    std::size_t pendingAbortHooks() const { return abortHooks_.size(); }

    // More clicks in one series than any person makes: a stored count past it is not honoured.
    static constexpr std::int64_t maxClickCount = 100;
    // Nested runs deeper than this end the run: a macro that runs itself would otherwise never stop.
    static constexpr std::size_t maxNestingDepth = 1000;

private:
    struct StepLoop;
    class RunQueue;
    struct Posting;
    void postNextChunk(const std::shared_ptr<Posting>& posting);
    bool interruptPending() const;
    Promise<void> startPosting(std::function<SynthesizedEvents()> nextChunk, std::int64_t delayMilliseconds);
    // A fresh run: the chains of earlier runs lose their queue, and the state of one run starts empty.
    void startRunGeneration();
    void runPasses(std::shared_ptr<Macro> macro, std::int64_t passesLeft, std::uint64_t generation,
                   std::function<void()> completion);
    void endRun(std::uint64_t generation);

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

    // A delay inside a step that an abort does not cut short, because what follows it must not come early.
    Promise<void> settle(Duration d);
    void runStepsFrom(const std::shared_ptr<StepLoop>& loop);
    void runNestedPasses(std::shared_ptr<Macro> nested, std::int64_t passesLeft, std::function<void()> completion);
    void moveCursorBack();
    void logAnalyticsEvent(std::string name, platform::PropertyMap properties);
    bool defaultsFlag(std::string_view key) const;
    std::string localized(std::string_view key) const;
    Promise<void> invalidClickCount();
    Promise<void> keystrokeStages(const std::shared_ptr<Action>& action, bool isFirstStep, ElementHandlePtr elementHandle);
    Promise<void> systemClickStages(const std::shared_ptr<Action>& action, bool isFirstStep, ElementHandlePtr elementHandle);
    Promise<void> browserStages(const std::shared_ptr<Action>& action);
    Promise<void> pageLoadStages(const std::shared_ptr<WaitForPageLoadsAction>& action, const std::shared_ptr<Action>& step,
                                 ElementHandlePtr elementHandle);
    bool isAnyInstanceRunning(std::string_view bundleIdentifier);

    std::optional<platform::RunningApp> runningAppWithBundleIdentifier(std::string_view bundleIdentifier);
    const ElementClickTarget* targetDescription(const SystemClickAction& step) const;

    Services services_;
    // The main queue as the current run's chains see it: a run's queue drops what it is handed once a newer run
    // has started, so an aborted chain never posts among the next run's steps.
    std::vector<std::unique_ptr<RunQueue>> runQueues_;
    std::reference_wrapper<Queue> main_;
    // Counts fresh runs; a chain that captured an older value belongs to a run that is over.
    std::uint64_t runGeneration_ = 0;
    // The generation whose end `runFinished` has not announced yet, if any.
    std::optional<std::uint64_t> unfinishedRun_;
    // Nested runs in progress, innermost last.
    std::size_t nestingDepth_ = 0;
    // Windows the user chose during the current step, by step id: one step asks at most once.
    std::map<Uuid, AXElement> windowsChosenForStep_;
    // Likewise the element the user chose among several candidates.
    std::map<Uuid, AXElement> elementsChosenForStep_;
    std::map<std::uint64_t, AbortHook> abortHooks_;
    // A nested run that the user stopped from a prompt: its step stops the outer run too.
    bool nestedRunStopped_ = false;
    // A nested run went deeper than `maxNestingDepth`: every level's step fails, up to the run at the top.
    bool nestedRunTooDeep_ = false;
    // Undone when the step ends, or at the next reset when its chain never came back.
    std::function<void()> pendingPasteboardRestore_;
    OwnWindowFrameBox pendingOwnWindowRestore_;
    // Resolution prompts on screen, at most one at a time.
    int openPromptSheets_ = 0;
    std::uint64_t nextAbortHook_ = 1;
};

} // namespace quillory
