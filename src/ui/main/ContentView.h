#pragma once

#include "core/Published.h"
#include "core/Subject.h"
#include "input/KeyboardShortcutAction.h"
#include "platform/Platform.h"
#include "platform/Shell.h"
#include "platform/ViewTree.h"

#include <functional>
#include <memory>

namespace quillory {

class BrowserActiveTabURLListener;
class BrowserEventListener;
class ElementClickRecorder;
class EnhancedAXModeManager;
class Localizer;
class Logger;
class Macro;
class MacroImporterExporter;
class MacroRecorder;
class MacroRunner;
class MainWindowController;
class Store;
class SystemEventListener;
class UndoManager;
class UserSettings;

// The main window's root view and the one handler of every command. The application shell makes one and hosts it
// in the main window; the command line makes one without a window and calls `handleCommand` directly.
class ContentView {
public:
    struct Services {
        platform::Platform& platform;
        platform::Shell shell;
        Logger& logger;
        Localizer& localizer;
        UserSettings& settings;
        UndoManager& undoManager;
        // The command bus.
        Subject<KeyboardShortcutAction>& commands;
        SystemEventListener& systemEvents;
        BrowserEventListener& browserEvents;
        BrowserActiveTabURLListener& activeTabs;
        EnhancedAXModeManager& enhancedAXMode;
        MacroImporterExporter& importerExporter;
        // The shell's parts the view reaches up to; empty on the command line.
        std::function<void(const std::shared_ptr<Macro>&)> showRepeatPrompt = {};
        std::function<void()> closeMenuBarIconArrowWindow = {};
    };

    ContentView(MacroRecorder& macroRecorder, MacroRunner& macroRunner, Store& store,
                ElementClickRecorder& elementClickRecorder, Services services);
    ~ContentView();
    ContentView(const ContentView&) = delete;
    ContentView& operator=(const ContentView&) = delete;

    // The window that shows this view; none on the command line.
    void setWindowController(MainWindowController* controller);

    void setUp();
    void handleCommand(const KeyboardShortcutAction& command);
    platform::ViewNode render() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace quillory
