// The main window's list rows and its detail pane: the selected macro's header and step editor.

#include "ui/main/ContentView.h"

#include "input/SystemEventListener.h"
#include "model/Macro.h"
#include "model/NewActionType.h"
#include "runner/MacroRunner.h"
#include "store/GalleryMacroInstaller.h"
#include "store/Store.h"
#include "ui/editor/MacroDetailWebViewViewController.h"
#include "ui/main/CTAButton.h"
#include "ui/main/ContentViewState.h"
#include "ui/main/KeyboardShortcutAppScopePickerView.h"
#include "ui/main/MacroDetail.h"
#include "ui/main/MacroDetailHeader.h"
#include "ui/main/MacroListRow.h"
#include "ui/main/MacrosListingView.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/MissingPageAlert.h"

namespace quillory {

// What the pane keeps from one render to the next: the header's own state and the one editor page.
struct DetailParts {
    std::unique_ptr<MacroDetailServices> services;
    std::unique_ptr<MacroDetailHeader> header;
    std::unique_ptr<AppScopePickerServices> scopePicker;
    std::shared_ptr<MacroDetailWebViewViewController> editor;
    // The shown macro's changes redraw the pane, as the editor must show every one of them.
    std::weak_ptr<Macro> observedMacro;
    Subscription macroChanges;
};

void ContentView::receiveHeaderRequests(const Publisher<void>& editHotkey, const Publisher<void>& changeName) {
    // Handed to the header shown at the time; a request while none is shown is lost.
    const auto header = [this]() -> MacroDetailHeader* {
        const auto parts = std::static_pointer_cast<DetailParts>(state_->detailParts);
        return parts ? parts->header.get() : nullptr;
    };
    state_->subscriberStorage += editHotkey.subscribe([header] {
        if (auto* shown = header()) shown->startEditingHotkey();
    });
    state_->subscriberStorage += changeName.subscribe([header] {
        if (auto* shown = header()) shown->focusNameField();
    });
}

platform::ViewNode ContentView::listRow(const MacroListingRowInput& input,
                                        std::shared_ptr<const std::vector<std::shared_ptr<Macro>>> all) const {
    auto& services = state_->services;
    MacroListRow row{.macro = input.macro,
                     .isSelected = input.isSelected,
                     .onDelete = input.onDelete,
                     .filterText = input.filterText,
                     .commands = &services.commands,
                     .globalShortcuts = services.settings.globalKeyboardShortcuts(),
                     .storeMacros = std::move(all),
                     .menus = &services.shell.menus,
                     .view = {}};
    return row.render();
}

platform::ViewNode ContentView::detailPane(const std::shared_ptr<Macro>& macro, bool recording) const {
    auto& state = *state_;
    auto& services = state.services;
    const auto weak = std::weak_ptr<ContentView*>(state.self);
    const auto act = [weak](void (*operation)(ContentView&)) {
        return [weak, operation] {
            if (auto self = weak.lock(); self && *self) operation(**self);
        };
    };
    if (!macro || !services.dates || !services.locale) return {.kind = platform::ViewKind::vstack, .id = "macroDetail"};
    if (!state.detailParts) state.detailParts = std::make_shared<DetailParts>();
    auto& parts = *std::static_pointer_cast<DetailParts>(state.detailParts);
    auto* self = const_cast<ContentView*>(this);
    const auto redraw = [weak] {
        if (auto view = weak.lock(); view && *view) (*view)->objectWillChange.send();
    };

    if (parts.observedMacro.lock() != macro) {
        parts.macroChanges = macro->objectWillChange.subscribe(redraw);
        parts.observedMacro = macro;
    }

    if (!parts.services) {
        parts.services = std::make_unique<MacroDetailServices>(MacroDetailServices{
            .store = state.store,
            .steps = services.steps,
            .dateDetector = *services.dates,
            .locale = *services.locale,
            .mainQueue = services.platform.dispatcher.mainQueue(),
            // With no maker's web site the gallery does not exist: say so rather than do nothing.
            .openExamplesPage =
                [weak, &services] {
                    const auto base = railsAppBaseURL(services.platform.bundle);
                    if (!base.empty()) {
                        openExamplesPage(services.platform.workspace, base.buffer(), services.logger);
                        return;
                    }
                    services.logger.log("There is no example gallery to open", false);
                    if (auto view = weak.lock(); view && *view)
                        (*view)->sheet(missingPageAlert(services.localizer, MissingPage::exampleGallery));
                },
            .header = {},
            .editor = {},
            // Made at every render: its hover state lives with the pane, and a hover redraws it.
            .ctaButton = [redraw, hovered = std::make_shared<bool>(false)](std::string label, std::function<void()> action) {
                platform::ViewNode text{.kind = platform::ViewKind::text, .id = "ctaLabel"};
                text.attrs.text = std::move(label);
                return FatCTAButton(std::move(action), false, std::move(text), redraw).hoverStateIn(hovered).render("cta");
            },
        });
        // The recording banner's icon starts throbbing once it is shown: its state is the view's to redraw.
        parts.services->recordIconAnimating.onChange(redraw);
        parts.services->header = [&parts, self, redraw, &state, &services](const MacroDetail& pane) {
            MacroDetailHeader::Inputs inputs{.macro = pane.macro,
                                             .isRunning = pane.isRunning,
                                             .onStartRecording = pane.onStartRecording,
                                             .onRun = pane.onRun,
                                             .onRepeat = pane.onRepeat,
                                             .onAbort = pane.onAbort,
                                             .onDelete = pane.onDelete,
                                             .isOptionHeldDown = pane.isOptionHeldDown};
            if (!parts.header) {
                const auto mainWindow = [self]() -> std::shared_ptr<platform::Window> {
                    return self->state_->windowController ? self->state_->windowController->window() : nullptr;
                };
                auto* menus = &services.shell.menus;
                parts.scopePicker = std::make_unique<AppScopePickerServices>(AppScopePickerServices{
                    .panels = services.shell.panels,
                    .workspace = services.platform.workspace,
                    .mainWindow = mainWindow,
                    .cacheIcon = services.cacheIcon,
                    // Under the picker, as a pop-up button's menu opens, on the next turn: the menu waits in a
                    // loop of its own until it closes, which must not hold up whoever pressed the picker (an
                    // accessibility client's request is answered first).
                    .showMenu = [menus, mainWindow, queue = &services.platform.dispatcher.mainQueue()](const platform::Menu& menu) {
                        queue->post([menus, mainWindow, menu] {
                            const auto window = mainWindow();
                            menus->popUp(menu, std::nullopt, Point{0, 24},
                                         platform::ViewRef{window ? window->windowNumber() : 0, "appScopePicker"});
                        });
                    },
                });
                parts.header = std::make_unique<MacroDetailHeader>(
                    MacroDetailHeader::Services{
                        .store = state.store,
                        .commands = services.commands,
                        .mainQueue = services.platform.dispatcher.mainQueue(),
                        .systemEvents = services.systemEvents,
                        .layout = services.platform.keyboardLayout,
                        .alerts = services.shell.alerts,
                        .fonts = services.shell.fonts,
                        .defaults = services.platform.defaults,
                        .steps = services.steps,
                        .mainWindow = mainWindow,
                        .analytics = services.analytics,
                        .menus = menus,
                        .input = &services.platform.inputState,
                        .shortcutsToolInstalled = [&services] { return isShortcutsToolInstalled(services.platform.processes); },
                        .scopePicker = parts.scopePicker.get(),
                    },
                    inputs, redraw);
            } else {
                parts.header->update(std::move(inputs));
            }
            return parts.header->render();
        };
        if (services.editor) {
            parts.services->editor = [&parts, self, editorServices = services.editor](const MacroDetailEditorInput& input) {
                const MacroDetailWebViewCallbacks callbacks{input.callbacks.onDeleteAction,
                                                            input.callbacks.onAddAction,
                                                            input.callbacks.onConvertTypedTextActionToPasteAction,
                                                            input.callbacks.onConvertFormattableDateActionToInsertDate,
                                                            input.callbacks.onConvertTypedTextActionToKeystroke,
                                                            input.callbacks.onConvertToSystemClickAction};
                // Every render of the pane renders the page: a change inside one step (an undo of a target
                // choice, say) is no change of the macro's list, and the page must show it all the same.
                if (!parts.editor)
                    parts.editor = MacroDetailWebViewViewController::make(*editorServices, input.macro, input.isHUDViewMode, callbacks);
                else
                    parts.editor->update(input.macro, input.isHUDViewMode, callbacks);
                // The menus and popovers the page asks for are placed at the page's points, inside this node.
                const auto window = self->state_->windowController ? self->state_->windowController->window() : nullptr;
                parts.editor->setViewRef({window ? window->windowNumber() : 0, "macroEditor"});
                return parts.editor->view("macroEditor");
            };
        }
    }

    MacroDetail pane{.services = parts.services.get(),
                     .macro = macro,
                     .isRunning = state.macroRunner.isRunning,
                     .isRecording = recording,
                     .onStartRecording = act([](ContentView& view) { view.startRecording(true); }),
                     .onStopRecording = act([](ContentView& view) { view.stopAnyRecording(); }),
                     .onRecordElementClickForAction = [weak](const Uuid& id) {
                         if (auto view = weak.lock(); view && *view) (*view)->startElementClickRecorder(id);
                     },
                     .onRun = act([](ContentView& view) { view.runSelectedMacro(1); }),
                     .onRepeat = act([](ContentView& view) { view.showRepeatPromptForSelectedMacro(); }),
                     .onAbort = act([](ContentView& view) { view.abortRun(); }),
                     .onDelete = act([](ContentView& view) { view.confirmDeleteSelectedMacro(); }),
                     .isOptionHeldDown = isOptionHeldDown.get()};
    auto node = pane.render();
    node.attrs.frame.maxWidth = node.attrs.frame.maxHeight = platform::Frame::infinity;
    return node;
}

} // namespace quillory
