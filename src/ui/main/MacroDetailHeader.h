#pragma once

#include "core/Queue.h"
#include "core/Subject.h"
#include "input/HotkeyConflict.h"
#include "input/KeyboardShortcutAction.h"
#include "input/SystemEventListener.h"
#include "model/Macro.h"
#include "model/StepFactory.h"
#include "platform/Alerts.h"
#include "platform/Telemetry.h"
#include "platform/FontMetrics.h"
#include "platform/InputState.h"
#include "platform/KeyboardLayout.h"
#include "platform/Menus.h"
#include "platform/UserDefaults.h"
#include "platform/ViewTree.h"
#include "platform/Window.h"
#include "ui/main/KeystrokePillView.h"
#include "ui/main/KeyboardShortcutAppScopePickerView.h"
#include "ui/main/MacroDetailHeaderMoreButton.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quillory {

class Store;

inline constexpr std::string_view hasSuppressedUnmodifiedHotkeyAlertKey = "hasSuppressedUnmodifiedHotkeyAlert";

// The strip at the top of the macro detail: the macro's name, its hotkey with the hotkey's scope, and the Record,
// Run (Repeat while Option is held, Stop while a run is under way) and More buttons. It keeps three view-state
// fields; everything else it reads from the macro and does through the closures it was given, the macro and
// store, or the command bus.
class MacroDetailHeader {
public:
    struct Services {
        Store& store;
        Subject<KeyboardShortcutAction>& commands;
        RunLoop& mainQueue;
        SystemEventListener& systemEvents;
        const platform::KeyboardLayout& layout;
        platform::Alerts& alerts;
        platform::FontMetrics& fonts;
        platform::UserDefaults& defaults;
        const StepFactory& steps;
        // The main window that carries the sheets; none until it exists.
        std::function<std::shared_ptr<platform::Window>()> mainWindow;
        // Usage events; none when they are not collected.
        platform::Analytics* analytics = nullptr;
        platform::Menus* menus = nullptr;
        const platform::InputState* input = nullptr;
        std::function<bool()> shortcutsToolInstalled;
        // The status menu's requests to edit the hotkey and the name; a signal sent while no header is on screen
        // is lost.
        const Publisher<void>* editHotkeySignals = nullptr;
        const Publisher<void>* changeNameSignals = nullptr;
        // The scope picker's sheet and menu; without them the scope is shown as text.
        AppScopePickerServices* scopePicker = nullptr;
    };

    struct Inputs {
        std::shared_ptr<Macro> macro;
        bool isRunning = false;
        std::function<void()> onStartRecording;
        std::function<void()> onRun;
        std::function<void()> onRepeat;
        std::function<void()> onAbort;
        // Kept for the detail pane; no control of the header calls it.
        std::function<void()> onDelete;
        bool isOptionHeldDown = false;
    };

    enum class HoverTarget { record, run, trash };

    // The second button in the state the header is drawn in.
    struct RunButton {
        std::string image, text;
        enum class Action { run, repeat, abort } action = Action::run;
        friend bool operator==(const RunButton&, const RunButton&) = default;
    };

    MacroDetailHeader(Services services, Inputs inputs, std::function<void()> setNeedsRender);
    ~MacroDetailHeader();
    MacroDetailHeader(const MacroDetailHeader&) = delete;
    MacroDetailHeader& operator=(const MacroDetailHeader&) = delete;

    // New values from the detail pane; another macro starts with fresh view state.
    void update(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }

    platform::ViewNode render() const;

    // --- What the controls do ---------------------------------------------------------------------------
    void commitName();
    void handleHotkeyChange(std::optional<Keystroke> keystroke);
    void validateNewHotkey(std::optional<Keystroke> keystroke);
    void handleNoModifierAlertResponse(const Keystroke& keystroke, const platform::AlertAnswer& answer);
    void showHotkeyConflictAlert();
    void showHotkeyTypingAlert();
    void startRecordingFromButton();
    void startEditingHotkey();
    void clearHotkey();
    // The status menu's "edit name": the name field takes the keyboard focus again, even when asked before.
    void focusNameField();
    void addStepAndEdit(NewActionType kind);
    void setResizeWindowsBeforeActions(bool value);
    // A recording or a run starts: a hotkey capture under way ends.
    void endHotkeyCapture();

    // --- What the header shows ---------------------------------------------------------------------------
    bool hasCoordinateClick() const;
    double nameFieldMaxWidth() const;
    RunButton runButton() const;
    std::optional<HotkeyConflictType> conflict() const;
    // The character a Shift-only hotkey keeps the user from typing; none when it steals nothing.
    std::optional<std::string> stolenCharacter() const;
    bool isEditingHotkey() const { return isEditingHotkey_; }
    bool textFieldShouldFocus() const { return textFieldShouldFocus_; }
    std::optional<HoverTarget> hoverTarget() const { return hoverTarget_; }
    void setHover(HoverTarget target, bool inside);
    // The pill, while the hotkey row shows one.
    KeystrokePillView* pill() const { return pill_.get(); }
    MacroDetailHeaderMoreButton moreButton() const;

private:
    bool hasSuppressedUnmodifiedHotkeyAlert() const;
    void sendMacroCommand(KeyboardShortcutAction command) const;
    void redraw() const;
    KeystrokePillView::Inputs pillInputs() const;
    platform::ViewNode hotkeyRow() const;
    platform::ViewNode hotkeyDisplay() const;
    platform::ViewNode buttonsRow() const;

    Services services_;
    Inputs inputs_;
    std::function<void()> setNeedsRender_;
    bool isEditingHotkey_ = false;
    bool textFieldShouldFocus_ = false;
    std::optional<HoverTarget> hoverTarget_;
    bool moreHovered_ = false;
    ViewState<bool> scopePickerHovered_{false};
    // Made when the hotkey row shows the pill, dropped when it shows the hotkey.
    mutable std::unique_ptr<KeystrokePillView> pill_;
    Subscription editHotkeySubscription_, changeNameSubscription_;
    // Expires with the header, for the sheets that may answer after it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace quillory
