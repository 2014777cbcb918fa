#pragma once

#include "browser/BrowserEvent.h"
#include "core/Clock.h"
#include "core/Published.h"
#include "core/Subject.h"
#include "core/Uuid.h"
#include "input/KeyboardShortcutAction.h"
#include "input/SystemEvent.h"
#include "model/AccessibilityApp.h"
#include "model/Modifier.h"
#include "platform/Platform.h"
#include "platform/QuickOpenWindow.h"
#include "platform/Shell.h"
#include "platform/ViewTree.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

class Action;
class BrowserEventListener;
class ElementClickRecorder;
class EnhancedAXModeManager;
class Localizer;
class LogSink;
class Macro;
class MacroImporterExporter;
class MacroRecorder;
class MacroRunner;
class MainWindowController;
struct MacroDetailWebViewServices;
struct MacroListingRowInput;
class LocaleSettings;
namespace platform {
class Analytics;
class DateDetector;
} // namespace platform
class StepFactory;
class Store;
class SystemEventListener;
class UndoManager;
class UserSettings;

// The main window's root view and the one handler of every command. The application shell makes one and hosts it
// in the main window; the command line makes one without a window and calls `handleCommand` directly.
class ContentView final : public ObservableObject {
public:
    using CommandReceiver = std::function<void(const KeyboardShortcutAction&)>;

    struct Services {
        platform::Platform& platform;
        platform::Shell shell;
        LogSink& logger;
        Localizer& localizer;
        UserSettings& settings;
        UndoManager& undoManager;
        // The command bus.
        Subject<KeyboardShortcutAction>& commands;
        SystemEventListener& systemEvents;
        BrowserEventListener& browserEvents;
        EnhancedAXModeManager& enhancedAXMode;
        MacroImporterExporter& importerExporter;
        // Makes the steps a recording's name suggestion reads.
        const StepFactory& steps;
        // What the step editor and the macro header need beyond the above; none draws the pane without them.
        std::shared_ptr<const MacroDetailWebViewServices> editor = {};
        platform::DateDetector* dates = nullptr;
        const LocaleSettings* locale = nullptr;
        // From the call on, recognized hotkeys go to the receiver; set-up hands over `handleCommand`.
        std::function<void(CommandReceiver)> receiveHotkeys = {};
        // The browser extensions are told when a recording starts and stops.
        std::function<void()> broadcastRecordingStarting = {};
        std::function<void()> broadcastRecordingStopping = {};
        // The extensions' version checks, Chrome's and then Firefox's; each shows its own update alerts.
        std::function<void()> checkExtensionVersions = {};
        // Caches the icon of the application with this bundle identifier.
        std::function<void(const std::string&)> cacheIcon = {};
        // Called only when the user allowed crash reporting.
        std::function<void(const std::string&)> sendCrashReport = {};
        // The shell's parts the view reaches up to; empty on the command line.
        std::function<void(const std::shared_ptr<Macro>&)> showRepeatPrompt = {};
        std::function<void()> closeMenuBarIconArrowWindow = {};
        // Makes the main window where there is none yet and shows it, so that a notice has a window to show on.
        std::function<void()> showMainWindow = {};
        // Usage events of the header's buttons; it sends nothing unless the user allowed usage data.
        platform::Analytics* analytics = nullptr;
        // The pages of the browser extension in the browsers' stores.
        std::string chromeExtensionStorePage = "https://chromewebstore.google.com/detail/quillory";
        std::string firefoxExtensionStorePage = "https://addons.mozilla.org/firefox/addon/quillory/";
    };

    // How a run that a direct caller asked for ended, after its last pass.
    struct RunEnd {
        // False when the command started no run (busy, no such macro, no steps); nothing more follows then.
        bool started = false;
        // The failure's message when the run stopped before its end.
        std::optional<std::string> stopMessage;
    };

    ContentView(MacroRecorder& macroRecorder, MacroRunner& macroRunner, Store& store,
                ElementClickRecorder& elementClickRecorder, Services services);
    ~ContentView() override;
    ContentView(const ContentView&) = delete;
    ContentView& operator=(const ContentView&) = delete;

    // --- State, drawn by the view tree ---------------------------------------------------------------------------
    Published<bool> hasPermissions{*this, false};
    Published<bool> isOptionHeldDown{*this, false};
    Published<bool> isShowingFilterField{*this, false};
    Published<std::string> searchFieldText{*this};
    Published<bool> searchFieldShouldFocus{*this, false};
    // The window content keeps its 800 x 600 minimum; false while the window is a bar.
    Published<bool> isFrameMinSizeRestricted{*this, true};

    bool hasBeenSetUp() const;
    const ModifierSet& activeModifiers() const;
    std::shared_ptr<platform::QuickOpenWindow> quickLauncher() const;
    const std::optional<platform::RunningApp>& activeAppWhenQuickLauncherOpened() const;

    // The window that shows this view; none on the command line.
    void setWindowController(MainWindowController* controller);
    // The status menu's requests to edit the selected macro's hotkey and name, which the detail header follows.
    void receiveHeaderRequests(const Publisher<void>& editHotkey, const Publisher<void>& changeName);
    // The shell's parts, for a shell made after this view: they replace the ones given at construction.
    void setShellParts(std::function<void(const std::shared_ptr<Macro>&)> showRepeatPrompt,
                       std::function<void()> closeMenuBarIconArrowWindow, platform::Analytics* analytics = nullptr);
    void setShowMainWindow(std::function<void()> showMainWindow);
    // The main window, when there is one.
    platform::Window* mainWindow() const;

    // --- Set-up and listeners ------------------------------------------------------------------------------------
    void setUp();
    void handleModifiersChanged(const std::shared_ptr<SystemEvent>& event);
    void checkExtensionVersions();

    // --- Commands ------------------------------------------------------------------------------------------------
    void handleCommand(const KeyboardShortcutAction& command);
    // The command line's form: a run command runs the macro it names without selecting it, with the macro's own
    // repeat count, and `whenRunEnds` is told once how the whole run ended.
    void handleCommand(const KeyboardShortcutAction& command, std::function<void(RunEnd)> whenRunEnds);

    // --- Recording -----------------------------------------------------------------------------------------------
    void startRecording(bool warnBeforeOverwriting);
    void stopRecording();
    // Stops the element-click recorder when it records, else the recording.
    void stopAnyRecording();
    // The recorder's steps no longer fit the bar.
    void growCompactWindow(const Macro& macro);

    // --- Running and the window's other sheets -------------------------------------------------------------------
    void runSelectedMacro(std::int64_t repetitions);
    void confirmDeleteSelectedMacro();
    void showRepeatPromptForSelectedMacro();
    void abortRun();
    // A sheet telling the user what other programs asked for and could not have. They may ask again and again:
    // while a notice with the same message is open, another is not stacked on it.
    void notice(platform::AlertSpec spec);

    // --- Shortcuts check -----------------------------------------------------------------------------------------
    void warnIfShortcutsAppMissing();

    // --- Export and import ---------------------------------------------------------------------------------------
    void duplicateMacro(const Uuid& id);
    void exportMacros(const std::vector<std::shared_ptr<Macro>>& macros);
    void importMacros(const std::vector<std::shared_ptr<Macro>>& macros);

    // --- View tree -----------------------------------------------------------------------------------------------
    std::vector<std::shared_ptr<Macro>> displayedMacros() const;
    void startElementClickRecorder(const Uuid& actionID);
    // The element-click recorder's completion: the window comes back and the step gets its new target.
    void finishElementClickRecording(std::shared_ptr<Action> recorded, const Uuid& actionID);
    void hideFilterField();
    void addMacroFromList();
    // The list's row and the detail pane for the shown macro, kept across renders.
    platform::ViewNode listRow(const MacroListingRowInput& input, std::shared_ptr<const std::vector<std::shared_ptr<Macro>>> all) const;
    platform::ViewNode detailPane(const std::shared_ptr<Macro>& macro, bool recording) const;
    void selectMacroFromList(const Macro& macro);
    void deleteMacroFromList(const Macro& macro);
    platform::ViewNode render() const;
    // What a view host that draws this view observes.
    std::vector<ObservableObject*> observedObjects();

private:
    struct State;
    struct DirectRun;
    class DetailParts;

    void makeDetailParts();
    void setUpListeners();
    void followRunEnds();
    void handleBrowserEvent(const BrowserEventPtr& event);
    std::optional<platform::LocalEvent> handleOptionKeyFlags(const platform::LocalEvent& event);
    void dispatch(const KeyboardShortcutAction& command, DirectRun* direct);

    void handleRerecordWarningResponse(platform::AlertAnswer answer);
    void enterCompactMode(double width, double height);
    void restoreMinimumSizeLater();

    // Whether the run started; `whenRunEnds` is taken only then.
    bool runMacro(const std::shared_ptr<Macro>& macro, std::int64_t repetitions, bool useMacroRepeatCount,
                  std::function<void(RunEnd)>& whenRunEnds);
    // The run's completion, after its first pass: closes the macro's run log and may suggest the extension.
    void showExtensionHintIfNeeded(const std::shared_ptr<Macro>& macro);
    void showExtensionHintAlert(bool chrome);
    void handleDeleteConfirmation(platform::AlertAnswer answer);
    void alertNoMacroNamed(const std::string& name);
    void alertMultipleMacrosNamed(const std::string& name, std::size_t count);
    void createNewMacro();
    void abortSequence();
    void runMacroNamed(const std::string& name, DirectRun* direct);
    void toggleQuickLauncher();
    void moveSelection(int step);
    void moveSelectedMacro(bool up);
    void showShortcutsAppMissingAlert();
    void writeExportFile(const std::optional<platform::Path>& chosen, const std::vector<std::shared_ptr<Macro>>& list);
    void showImportSummary(std::size_t count, const std::vector<std::shared_ptr<Macro>>& conflicting,
                           const std::vector<AccessibilityApp>& missing);

    std::shared_ptr<Macro> macroWithID(const Uuid& id) const;
    bool isBusy() const;
    void select(const Macro& macro);
    void sheet(platform::AlertSpec spec, std::function<void(platform::AlertAnswer)> done = {});
    std::string text(std::string_view english) const;
    // Runs `task` on the main queue after `delay`, unless this view is gone by then.
    void later(Duration delay, std::function<void(ContentView&)> task);

    std::unique_ptr<State> state_;
};

} // namespace quillory
