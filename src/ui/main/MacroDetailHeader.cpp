#include "ui/main/MacroDetailHeader.h"

#include "ui/main/ResignableTextField.h"

#include "actions/SystemClickAction.h"
#include "core/Localizer.h"
#include "model/Localized.h"
#include "store/Store.h"
#include "ui/main/AppFontStyle.h"

#include <algorithm>

namespace quillory {

namespace {

platform::ViewNode node(platform::ViewKind kind, std::string id = {}) {
    platform::ViewNode made;
    made.kind = kind;
    made.id = std::move(id);
    return made;
}

platform::ViewNode text(std::string id, std::string value, platform::FontSpec font, platform::ColorName color) {
    auto made = node(platform::ViewKind::text, std::move(id));
    made.attrs.text = std::move(value);
    made.attrs.font = std::move(font);
    made.attrs.foreground = std::move(color);
    return made;
}

// A borderless button whose label is a template image above a 12-point text, on the window's background.
platform::ViewNode imageButton(std::string id, std::string image, platform::ColorName imageColor, std::string title,
                               platform::ColorName textColor) {
    auto icon = node(platform::ViewKind::image, id + "Image");
    icon.attrs.image = std::move(image);
    icon.attrs.foreground = std::move(imageColor);
    auto label = text(id + "Text", std::move(title), {"Helvetica Neue", 12}, std::move(textColor));
    auto column = node(platform::ViewKind::vstack);
    column.children = {std::move(icon), std::move(label)};
    auto button = node(platform::ViewKind::button, std::move(id));
    button.attrs.buttonStyle = platform::ButtonStyle::borderless;
    button.attrs.background = "background";
    button.attrs.frame.width = 50;
    button.children.push_back(std::move(column));
    return button;
}

platform::ViewNode warningSign(std::string id, std::string tooltip) {
    auto sign = node(platform::ViewKind::button, std::move(id));
    sign.attrs.buttonStyle = platform::ButtonStyle::borderless;
    sign.attrs.text = "⚠️";
    sign.attrs.font = platform::FontSpec{"Helvetica Neue", 12};
    sign.attrs.tooltip = std::move(tooltip);
    return sign;
}

} // namespace

MacroDetailHeader::MacroDetailHeader(Services services, Inputs inputs, std::function<void()> setNeedsRender)
    : services_(std::move(services)), inputs_(std::move(inputs)), setNeedsRender_(std::move(setNeedsRender)) {
    if (services_.editHotkeySignals)
        editHotkeySubscription_ = services_.editHotkeySignals->subscribe([this] { startEditingHotkey(); });
    if (services_.changeNameSignals)
        changeNameSubscription_ = services_.changeNameSignals->subscribe([this] { focusNameField(); });
    scopePickerHovered_.onChange([this] { redraw(); });
}

MacroDetailHeader::~MacroDetailHeader() = default;

void MacroDetailHeader::update(Inputs inputs) {
    const bool otherMacro = inputs.macro != inputs_.macro;
    const bool runStarted = inputs.isRunning && !inputs_.isRunning;
    inputs_ = std::move(inputs);
    // A capture does not outlive the start of a run: the run's own keys must not become the hotkey.
    if (runStarted) endHotkeyCapture();
    if (otherMacro) {
        isEditingHotkey_ = false;
        textFieldShouldFocus_ = false;
        hoverTarget_.reset();
        pill_.reset();
    }
}

void MacroDetailHeader::redraw() const {
    if (setNeedsRender_) setNeedsRender_();
}

void MacroDetailHeader::sendMacroCommand(KeyboardShortcutAction command) const { services_.commands.send(command); }

bool MacroDetailHeader::hasSuppressedUnmodifiedHotkeyAlert() const {
    const auto stored = services_.defaults.object(hasSuppressedUnmodifiedHotkeyAlertKey);
    return stored && stored->is<bool>() && std::get<bool>(stored->value);
}

// --- Name -------------------------------------------------------------------------------------------------

void MacroDetailHeader::commitName() {
    auto& macro = *inputs_.macro;
    if (macro.name.get().empty()) {
        macro.registerNameChangeUndo();
        macro.name.set("Untitled");
    }
    services_.store.save();
}

void MacroDetailHeader::focusNameField() {
    textFieldShouldFocus_ = false;
    textFieldShouldFocus_ = true;
    redraw();
}

double MacroDetailHeader::nameFieldMaxWidth() const {
    const auto& name = inputs_.macro->name.get();
    const auto measured = name.empty() ? localized("name") : name;
    return std::min(appFontTextWidth(services_.fonts, AppFontStyle::title, measured) + 20, 300.0);
}

// --- Hotkey -----------------------------------------------------------------------------------------------

void MacroDetailHeader::startEditingHotkey() {
    isEditingHotkey_ = true;
    redraw();
}

void MacroDetailHeader::clearHotkey() { inputs_.macro->setKeyboardShortcut(std::nullopt); }

void MacroDetailHeader::endHotkeyCapture() {
    if (pill_) pill_->endCapture();
}

void MacroDetailHeader::handleHotkeyChange(std::optional<Keystroke> keystroke) {
    isEditingHotkey_ = false;
    redraw();
    validateNewHotkey(std::move(keystroke));
}

void MacroDetailHeader::validateNewHotkey(std::optional<Keystroke> keystroke) {
    auto& macro = *inputs_.macro;
    if (!keystroke) {
        macro.setKeyboardShortcut(std::nullopt);
        return;
    }
    const auto window = services_.mainWindow ? services_.mainWindow() : nullptr;
    if (keystroke->modifiers.empty() && !hasSuppressedUnmodifiedHotkeyAlert() && window) {
        platform::AlertSpec spec;
        spec.messageText = localized("Careful, this hotkey has no modifiers");
        spec.informativeText = Localizer::fill(
            localized("Without a modifier, you won't be able to use the \"%@\" key as you normally would."),
            keyDisplayText(keystroke->key));
        spec.buttons = {localized("Confirm"), localized("Cancel")};
        spec.checkboxTitle = localized("Don't show this message again");
        const auto macroShown = inputs_.macro;
        std::weak_ptr<bool> alive = alive_;
        auto* defaults = &services_.defaults;
        services_.alerts.beginSheet(
            *window, std::move(spec), [this, alive, defaults, macroShown, chosen = *keystroke](platform::AlertAnswer answer) {
                if (!alive.expired() && inputs_.macro == macroShown) {
                    handleNoModifierAlertResponse(chosen, answer);
                    return;
                }
                // The header went or shows another macro: the answer still counts for the macro it was asked for.
                if (answer.checkbox != platform::CheckState::off) defaults->set(hasSuppressedUnmodifiedHotkeyAlertKey, true);
                if (answer.response == platform::firstButtonResponse) macroShown->setKeyboardShortcut(chosen);
            });
        return;
    }
    macro.setKeyboardShortcut(*keystroke);
}

void MacroDetailHeader::handleNoModifierAlertResponse(const Keystroke& keystroke, const platform::AlertAnswer& answer) {
    if (answer.checkbox != platform::CheckState::off) services_.defaults.set(hasSuppressedUnmodifiedHotkeyAlertKey, true);
    if (answer.response == platform::firstButtonResponse) {
        inputs_.macro->setKeyboardShortcut(keystroke);
    } else {
        isEditingHotkey_ = true;
        redraw();
    }
}

std::optional<HotkeyConflictType> MacroDetailHeader::conflict() const {
    return hotkeyConflict(*inputs_.macro, services_.store.settings().globalKeyboardShortcuts(),
                          services_.store.macros.get());
}

std::optional<std::string> MacroDetailHeader::stolenCharacter() const {
    const auto& hotkey = inputs_.macro->keyboardShortcut.get();
    if (!hotkey || hotkey->modifiers != ModifierSet{Modifier::shift} || hotkey->key == KeyboardKey::space)
        return std::nullopt;
    return shiftedCharacter(hotkey->key, services_.layout);
}

void MacroDetailHeader::showHotkeyConflictAlert() {
    const auto window = services_.mainWindow ? services_.mainWindow() : nullptr;
    const auto found = conflict();
    if (!window || !found) return;
    platform::AlertSpec spec;
    spec.messageText = localized("This hotkey is already in use");
    spec.informativeText = found->message();
    spec.buttons = {localized("OK")};
    services_.alerts.beginSheet(*window, std::move(spec), [](platform::AlertAnswer) {});
}

void MacroDetailHeader::showHotkeyTypingAlert() {
    const auto window = services_.mainWindow ? services_.mainWindow() : nullptr;
    const auto character = stolenCharacter();
    if (!window || !character) return;
    platform::AlertSpec spec;
    spec.messageText = localized("You may want to use different modifiers");
    spec.informativeText = Localizer::fill(localized("This hotkey won't let you type \"%@\""), *character);
    spec.buttons = {"OK"};
    services_.alerts.beginSheet(*window, std::move(spec), [](platform::AlertAnswer) {});
}

// --- Buttons ----------------------------------------------------------------------------------------------

void MacroDetailHeader::startRecordingFromButton() {
    if (services_.analytics) {
        const bool isRerecord = !inputs_.macro->actions.get().empty();
        services_.analytics->logEvent("startRecording", platform::PropertyMap{{"source", "macro detail header view button"},
                                                                              {"isRerecord", isRerecord}});
    }
    // The window turns into the recording bar under the pointer, so the button never hears it leave: it must not
    // come back hovered.
    hoverTarget_.reset();
    if (inputs_.onStartRecording) inputs_.onStartRecording();
}

MacroDetailHeader::RunButton MacroDetailHeader::runButton() const {
    if (inputs_.isRunning) return {"Stop", localized("Stop"), RunButton::Action::abort};
    if (inputs_.isOptionHeldDown) return {"repeat-run", localized("Repeat"), RunButton::Action::repeat};
    return {"Run", localized("Run"), RunButton::Action::run};
}

void MacroDetailHeader::setHover(HoverTarget target, bool inside) {
    if (inside) hoverTarget_ = target;
    else if (hoverTarget_ == target) hoverTarget_.reset();
    redraw();
}

bool MacroDetailHeader::hasCoordinateClick() const {
    return std::ranges::any_of(inputs_.macro->actions.get(), [](const std::shared_ptr<Action>& step) {
        const auto* click = dynamic_cast<const SystemClickAction*>(step.get());
        if (!click) return false;
        const auto& strategy = click->clickTargetStrategy();
        return strategy.is<ClickTargetStrategy::ScreenRelative>() || strategy.is<ClickTargetStrategy::WindowRelative>();
    });
}

void MacroDetailHeader::setResizeWindowsBeforeActions(bool value) {
    inputs_.macro->shouldResizeWindowsBeforeActions.set(value);
    services_.store.save();
}

void MacroDetailHeader::addStepAndEdit(NewActionType kind) {
    const auto step = inputs_.macro->addAction(services_.steps, kind);
    if (!step) return;
    const auto id = step->id();
    if (kind == NewActionType::click) {
        sendMacroCommand(command::StartElementClickRecorder{id});
        return;
    }
    // The editor must have seen the new step before it is asked to open it.
    auto* store = &services_.store;
    services_.mainQueue.post([store, id] { store->editActionSubject.send(id); });
}

MacroDetailHeaderMoreButton MacroDetailHeader::moreButton() const {
    const auto macro = inputs_.macro;
    auto* bus = &services_.commands;
    const auto send = [bus](KeyboardShortcutAction command) {
        return [bus, command] { bus->send(command); };
    };
    auto* self = const_cast<MacroDetailHeader*>(this);
    MacroDetailHeaderMoreButton more;
    more.shouldResizeWindowsBeforeActions = macro->shouldResizeWindowsBeforeActions.get();
    if (hasCoordinateClick()) more.onChangeShouldResizeWindows = [self](bool value) { self->setResizeWindowsBeforeActions(value); };
    more.shouldConvertAllClicksToCoordinate = macro->shouldConvertAllClicksToCoordinate.get();
    const auto* steps = &services_.steps;
    more.onChangeShouldConvertAllClicksToCoordinate = [macro, steps](bool value) {
        macro->setShouldConvertAllClicksToCoordinate(*steps, value);
    };
    more.onAddAction = [self](NewActionType kind) { self->addStepAndEdit(kind); };
    more.onRepeatMacro = send(command::ShowRepeatMacroPrompt{macro->id()});
    more.onExportMacro = send(command::ExportMacros{{macro->id()}});
    more.onCopyMacroURL = send(command::CopyMacroURI{macro->id()});
    more.onDuplicateMacro = send(command::DuplicateMacro{macro->id()});
    more.onDelete = send(command::Delete{});
    more.menus = services_.menus;
    more.input = services_.input;
    more.shortcutsToolInstalled = services_.shortcutsToolInstalled;
    // The menu opens under the button, which the toolkit finds by its node in the main window.
    if (const auto window = services_.mainWindow ? services_.mainWindow() : nullptr)
        more.view = platform::ViewRef{window->windowNumber(), "moreButton"};
    more.onHover = [self](bool inside) {
        self->moreHovered_ = inside;
        self->redraw();
    };
    return more;
}

// --- Drawing ----------------------------------------------------------------------------------------------

KeystrokePillView::Inputs MacroDetailHeader::pillInputs() const {
    auto* self = const_cast<MacroDetailHeader*>(this);
    KeystrokePillView::Inputs pill;
    pill.keystroke = inputs_.macro->keyboardShortcut.get();
    pill.emptyText = localized("Set Hotkey");
    pill.recordingInstructionsText = localized("Type Hotkey...");
    pill.allowsUnmodified = true;
    pill.allowsEscape = false;
    pill.startsInEditMode = isEditingHotkey_;
    pill.shouldHideKey = false;
    pill.onChange = [self](std::optional<Keystroke> keystroke) { self->handleHotkeyChange(std::move(keystroke)); };
    return pill;
}

platform::ViewNode MacroDetailHeader::hotkeyRow() const {
    if (isEditingHotkey_ || !inputs_.macro->keyboardShortcut.get()) {
        if (pill_) pill_->update(pillInputs());
        else pill_ = std::make_unique<KeystrokePillView>(services_.systemEvents, services_.layout, pillInputs(), setNeedsRender_);
        return pill_->render("hotkeyPill");
    }
    pill_.reset();
    return hotkeyDisplay();
}

platform::ViewNode MacroDetailHeader::hotkeyDisplay() const {
    auto* self = const_cast<MacroDetailHeader*>(this);
    const auto& hotkey = *inputs_.macro->keyboardShortcut.get();
    auto row = node(platform::ViewKind::hstack, "hotkeyDisplay");
    row.attrs.alignment = platform::Alignment::bottom;
    row.attrs.spacing = 4;
    const auto found = conflict();
    if (found) {
        auto sign = warningSign("hotkeyConflictSign", found->message());
        sign.on.tap = [self] { self->showHotkeyConflictAlert(); };
        row.children.push_back(std::move(sign));
    } else if (const auto character = stolenCharacter()) {
        auto sign = warningSign("hotkeyTypingSign",
                                Localizer::fill(localized("Heads up, this hotkey won't let you type \"%@\". You may want "
                                                          "to set a hotkey with different modifiers."),
                                                *character));
        sign.on.tap = [self] { self->showHotkeyTypingAlert(); };
        row.children.push_back(std::move(sign));
    }
    auto button = node(platform::ViewKind::button, "hotkeyButton");
    button.attrs.buttonStyle = platform::ButtonStyle::borderless;
    button.attrs.text = displayText(hotkey);
    button.attrs.font = platform::FontSpec{"SF Pro Text", 14};
    button.attrs.foreground = found ? "tertiaryText" : "secondaryText";
    button.on.tap = [self] { self->startEditingHotkey(); };
    // Its context menu's one item, "Clear hotkey".
    auto* menus = services_.menus;
    if (menus) {
        platform::Menu menu;
        platform::MenuItem clear;
        clear.id = "clearHotkey";
        clear.title = localized("Clear hotkey");
        clear.onSelect = [self](const platform::MenuItem&) { self->clearHotkey(); };
        menu.items.push_back(std::move(clear));
        button.on.secondaryTap = [menus, menu](const platform::TapEvent& at) { menus->popUpContextMenu(menu, at.event, at.view); };
    }
    row.children.push_back(std::move(button));
    if (services_.scopePicker) {
        const auto macro = inputs_.macro;
        KeyboardShortcutAppScopePickerView picker{
            {[macro] { return macro->keyboardShortcutScope.get(); },
             // The chooser's sheet may answer after the header is gone.
             [macro, self, alive = std::weak_ptr<bool>(alive_)](AppScope scope) {
                 macro->keyboardShortcutScope.set(std::move(scope));
                 if (alive.lock()) self->redraw();
             }},
            macro->firstActionApp(), macro->firstWebsiteDomain(), scopePickerHovered_, services_.scopePicker};
        row.children.push_back(picker.render());
        return row;
    }
    auto scope = node(platform::ViewKind::text, "hotkeyScope");
    scope.attrs.text = inputs_.macro->keyboardShortcutScope.get().userVisibleDescription();
    scope.attrs.foreground = "tertiaryText";
    row.children.push_back(std::move(scope));
    return row;
}

platform::ViewNode MacroDetailHeader::buttonsRow() const {
    auto* self = const_cast<MacroDetailHeader*>(this);
    const bool empty = inputs_.macro->actions.get().empty();
    const bool recordHovered = hoverTarget_ == HoverTarget::record;
    const bool runHovered = hoverTarget_ == HoverTarget::run;

    auto record = imageButton("recordButton", "Record", recordHovered || empty ? "red" : "secondaryText",
                              localized("Record"), recordHovered ? "primaryText" : "secondaryText");
    record.on.tap = [self] { self->startRecordingFromButton(); };
    record.on.hover = [self](bool inside) { self->setHover(HoverTarget::record, inside); };

    const auto state = runButton();
    const platform::ColorName runImage = inputs_.isRunning ? "red" : empty ? "lightBorder" : runHovered ? "green" : "secondaryText";
    const platform::ColorName runText = empty ? "lightBorder" : runHovered ? "primaryText" : "secondaryText";
    auto run = imageButton("runButton", state.image, runImage, state.text, runText);
    const auto action = state.action == RunButton::Action::abort    ? inputs_.onAbort
                        : state.action == RunButton::Action::repeat ? inputs_.onRepeat
                                                                    : inputs_.onRun;
    run.on.tap = [action] {
        if (action) action();
    };
    run.on.hover = [self](bool inside) { self->setHover(HoverTarget::run, inside); };

    auto more = moreButton().render(moreHovered_);
    // The button fills its place in the row: the menu opens 8 points below that.
    more.attrs.frame.width = 50;
    more.attrs.frame.height = 40;

    auto row = node(platform::ViewKind::hstack, "headerButtons");
    row.attrs.frame.height = 40;
    row.attrs.padding.top = 2;
    row.children = {std::move(record), std::move(run), std::move(more)};
    return row;
}

platform::ViewNode MacroDetailHeader::render() const {
    auto* self = const_cast<MacroDetailHeader*>(this);

    // The shared one-line field: Return commits and gives the focus up, a click elsewhere ends the editing.
    const ResignableTextField field{
        .text = {[self] { return self->inputs_.macro->name.get(); },
                 [self](std::string typed) {
                     auto& shown = *self->inputs_.macro;
                     shown.registerNameChangeUndo();
                     shown.name.set(std::move(typed));
                 }},
        .placeholder = localized("name"),
        .style = ResignableTextFieldStyle::macroTitle,
        .foregroundColor = "primaryText",
        .onCommit = [self] { self->commitName(); },
        .shouldFocus = {[self] { return self->textFieldShouldFocus_; },
                        [self](bool focus) {
                            if (self->textFieldShouldFocus_ == focus) return;
                            self->textFieldShouldFocus_ = focus;
                            self->redraw();
                        }},
        .id = "macroName",
        .runLoop = &services_.mainQueue,
        .window = services_.mainWindow,
        .menus = services_.menus,
    };
    auto name = field.render();
    name.attrs.focused = textFieldShouldFocus_;
    name.attrs.frame.maxWidth = nameFieldMaxWidth();

    auto hotkey = hotkeyRow();
    // The pill and the hotkey's button with its scope share one height, so the header keeps its height as a hotkey
    // is set or cleared.
    hotkey.attrs.frame.height = 21;
    auto column = node(platform::ViewKind::vstack, "headerTitle");
    column.attrs.alignment = platform::Alignment::leading;
    column.attrs.spacing = 2;
    column.children = {std::move(name), std::move(hotkey)};

    auto row = node(platform::ViewKind::hstack, "headerRow");
    // At least 64 high: a toolkit whose fields are taller than the name and pill need grows the strip, not cut them.
    row.attrs.frame.minHeight = 64;
    row.attrs.padding = {9, 20, 9, 32};
    row.children = {std::move(column), node(platform::ViewKind::spacer), buttonsRow()};

    auto drag = node(platform::ViewKind::windowDragArea, "headerDragArea");
    drag.attrs.frame.minHeight = 64;

    auto header = node(platform::ViewKind::zstack, "macroDetailHeader");
    header.children = {std::move(drag), std::move(row)};
    return header;
}

} // namespace quillory
