// The main view's state, its set-up and the listeners set-up registers.

#include "ui/main/ContentView.h"

#include "browser/BrowserEventListener.h"
#include "browser/BrowserPageEvents.h"
#include "core/Localizer.h"
#include "input/SystemEventListener.h"
#include "model/Keystroke.h"
#include "model/Macro.h"
#include "model/LogSink.h"
#include "recording/ElementClickRecorder.h"
#include "runner/MacroRunner.h"
#include "store/Store.h"
#include "ui/main/ContentViewDetailParts.h"
#include "ui/main/ContentViewState.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/QuickLauncher.h"

#include <algorithm>

namespace quillory {

using namespace std::chrono_literals;

namespace {

constexpr std::string_view launchedBeforeKey = "hasBeenLaunchedBefore-2";

} // namespace

ContentView::ContentView(MacroRecorder& macroRecorder, MacroRunner& macroRunner, Store& store,
                         ElementClickRecorder& elementClickRecorder, Services services)
    : state_(std::make_unique<State>(State{
          .macroRecorder = macroRecorder,
          .macroRunner = macroRunner,
          .store = store,
          .elementClickRecorder = elementClickRecorder,
          .services = std::move(services),
      })) {
    auto& state = *state_;
    state.self = std::make_shared<ContentView*>(this);
    makeDetailParts();
    // The bus is read from the start so that a command sent before set-up is dropped knowingly, not silently.
    state.subscriberStorage += state.services.commands.subscribe(
        [this, weak = std::weak_ptr<ContentView*>(state.self)](const KeyboardShortcutAction& command) {
            if (!state_->hasBeenSetUp) {
                state_->services.logger.log("Command dropped before set-up: " + std::string(command.name()), false);
                return;
            }
            state_->services.platform.dispatcher.mainQueue().post([weak, command] {
                if (auto self = weak.lock()) (*self)->handleCommand(command);
            });
        });
    followRunEnds();
}

ContentView::~ContentView() {
    *state_->self = nullptr;
    state_->subscriberStorage = {};
}

bool ContentView::hasBeenSetUp() const { return state_->hasBeenSetUp; }
const ModifierSet& ContentView::activeModifiers() const { return state_->activeModifiers; }
std::shared_ptr<platform::QuickOpenWindow> ContentView::quickLauncher() const { return state_->quickLauncher; }
const std::optional<platform::RunningApp>& ContentView::activeAppWhenQuickLauncherOpened() const {
    return state_->activeAppWhenQuickLauncherOpened;
}

void ContentView::setWindowController(MainWindowController* controller) { state_->windowController = controller; }

void ContentView::setShellParts(std::function<void(const std::shared_ptr<Macro>&)> showRepeatPrompt,
                                std::function<void()> closeMenuBarIconArrowWindow, platform::Analytics* analytics) {
    state_->services.showRepeatPrompt = std::move(showRepeatPrompt);
    state_->services.closeMenuBarIconArrowWindow = std::move(closeMenuBarIconArrowWindow);
    state_->services.analytics = analytics;
}

void ContentView::setShowMainWindow(std::function<void()> showMainWindow) {
    state_->services.showMainWindow = std::move(showMainWindow);
}

platform::Window* ContentView::mainWindow() const {
    if (!state_->windowController) return nullptr;
    return state_->windowController->window().get();
}

std::vector<ObservableObject*> ContentView::observedObjects() {
    return {this, &state_->store, &state_->macroRunner, &state_->elementClickRecorder};
}

void ContentView::later(Duration delay, std::function<void(ContentView&)> task) {
    state_->services.platform.dispatcher.mainQueue().postAfter(
        delay, [weak = std::weak_ptr<ContentView*>(state_->self), task = std::move(task)] {
            if (auto self = weak.lock(); self && *self) task(**self);
        });
}

std::string ContentView::text(std::string_view english) const { return state_->services.localizer.text(english, ""); }

void ContentView::sheet(platform::AlertSpec spec, std::function<void(platform::AlertAnswer)> done) {
    auto* window = mainWindow();
    if (!window) return;
    state_->services.shell.alerts.beginSheet(*window, std::move(spec), done ? std::move(done) : [](platform::AlertAnswer) {});
}

std::shared_ptr<Macro> ContentView::macroWithID(const Uuid& id) const {
    const auto& macros = state_->store.macros.get();
    const auto found = std::find_if(macros.begin(), macros.end(), [&](const auto& m) { return m->id() == id; });
    return found == macros.end() ? nullptr : *found;
}

void ContentView::select(const Macro& macro) {
    const auto& macros = state_->store.macros.get();
    const auto found = std::find_if(macros.begin(), macros.end(), [&](const auto& m) { return m->id() == macro.id(); });
    if (found == macros.end()) return;
    state_->store.setSelectedMacroIndex(found - macros.begin());
}

void ContentView::setUp() {
    auto& state = *state_;
    auto& services = state.services;
    if (state.hasBeenSetUp) return;
    // Onboarding not finished: the window's next appearance tries again.
    if (!platform::boolean(services.platform.defaults, launchedBeforeKey).value_or(false)) return;
    if (!services.platform.accessibility.isProcessTrusted()) {
        later(500ms, [](ContentView& view) { view.setUp(); });
        return;
    }
    hasPermissions = true;
    if (services.closeMenuBarIconArrowWindow) services.closeMenuBarIconArrowWindow();
    state.quickLauncherDelegate = std::make_unique<QuickLauncher>(QuickLauncher::Services{
        .store = state.store,
        .commands = services.commands,
        .appHost = services.shell.appHost,
        .workspace = services.platform.workspace,
        .input = services.platform.inputState,
        .runSelectedMacro = [this](std::int64_t count) { runSelectedMacro(count); },
        .isBusy = [this] { return isBusy(); },
    });
    state.quickLauncher = services.shell.quickOpenWindows.create(QuickLauncher::options(text("Search macros...")),
                                                                 *state.quickLauncherDelegate);
    setUpListeners();
    state.eventMonitor = services.shell.appHost.addLocalMonitor(
        platform::EventKinds{1} << platform::EventType::flagsChanged,
        [this](const platform::LocalEvent& event) { return handleOptionKeyFlags(event); });
    // The change publisher gives the current index at once, so the check also runs at set-up.
    auto& main = services.platform.dispatcher.mainQueue();
    state.subscriberStorage += state.store.selectedMacroIndexPublisher().receiveOn(main).subscribe(
        [weak = std::weak_ptr<ContentView*>(state.self)](std::int64_t) {
            if (auto self = weak.lock(); self && *self) (*self)->warnIfShortcutsAppMissing();
        });
    state.hasBeenSetUp = true;
}

void ContentView::setUpListeners() {
    auto& services = state_->services;
    services.logger.log("ContentView#setUpListeners", false);
    if (services.receiveHotkeys)
        services.receiveHotkeys([weak = std::weak_ptr<ContentView*>(state_->self)](const KeyboardShortcutAction& command) {
            if (auto self = weak.lock(); self && *self) (*self)->handleCommand(command);
        });
    services.systemEvents.retainEventCategories({SystemEventCategory::modifiersChanged});
    auto removeModifiers = services.systemEvents.addEventCallback(
        {SystemEventCategory::modifiersChanged},
        [weak = std::weak_ptr<ContentView*>(state_->self)](const std::shared_ptr<SystemEvent>& event) {
            if (auto self = weak.lock(); self && *self) (*self)->handleModifiersChanged(event);
        });
    state_->subscriberStorage += Subscription(std::move(removeModifiers));
    const auto browserCallback = services.browserEvents.addCallback(
        [this](const BrowserEventPtr& event) { handleBrowserEvent(event); });
    state_->subscriberStorage += Subscription([&events = services.browserEvents, browserCallback] {
        events.removeCallback(browserCallback);
    });
}

void ContentView::handleModifiersChanged(const std::shared_ptr<SystemEvent>& event) {
    const auto* changed = dynamic_cast<const ModifiersChangedSystemEvent*>(event.get());
    if (!changed) return;
    state_->activeModifiers = changed->activeModifiers;
    // Option let go while another window had the keyboard (the quick launcher, another application) reaches no
    // window of ours: the header must not keep showing Repeat.
    const bool optionHeld =
        changed->activeModifiers.contains(Modifier::alt) || changed->activeModifiers.contains(Modifier::bothAlts);
    if (!optionHeld && isOptionHeldDown.get()) isOptionHeldDown = false;
}

void ContentView::handleBrowserEvent(const BrowserEventPtr& event) {
    // On the web server's queue: only the type is looked at here.
    if (!dynamic_cast<const BrowserAbortEvent*>(event.get())) return;
    state_->services.platform.dispatcher.mainQueue().post([weak = std::weak_ptr<ContentView*>(state_->self)] {
        if (auto self = weak.lock(); self && *self) (*self)->handleCommand(command::Abort{});
    });
}

std::optional<platform::LocalEvent> ContentView::handleOptionKeyFlags(const platform::LocalEvent& event) {
    isOptionHeldDown = currentModifiers(state_->services.platform.inputState).contains(Modifier::alt);
    return event;
}

void ContentView::checkExtensionVersions() {
    if (state_->services.checkExtensionVersions) state_->services.checkExtensionVersions();
}

} // namespace quillory
