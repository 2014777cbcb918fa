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
#include "ui/main/ContentViewDetailParts.h"
#include "ui/main/ContentViewState.h"
#include "ui/main/KeyboardShortcutAppScopePickerView.h"
#include "ui/main/MacroDetail.h"
#include "ui/main/MacroDetailHeader.h"
#include "ui/main/MacroListRow.h"
#include "ui/main/MacrosListingView.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/MissingPageAlert.h"

namespace quillory {

ContentView::DetailParts::DetailParts(State& state, std::weak_ptr<ContentView*> view)
    : state_(state),
      view_(std::move(view)),
      paneServices_(makePaneServices()),
      scopePickerServices_(makeScopePickerServices()),
      headerServices_(makeHeaderServices()) {
    // The recording banner's icon starts throbbing once it is shown: its state is the view's to redraw.
    paneServices_.recordIconAnimating.onChange([this] { redraw(); });
}

ContentView::DetailParts::~DetailParts() = default;

void ContentView::DetailParts::redraw() const {
    if (auto view = view_.lock(); view && *view) (*view)->objectWillChange.send();
}

std::shared_ptr<platform::Window> ContentView::DetailParts::mainWindow() const {
    return state_.windowController ? state_.windowController->window() : nullptr;
}

void ContentView::DetailParts::follow(const std::shared_ptr<Macro>& macro) {
    if (followedMacro_.lock() == macro) return;
    macroChanges_ = macro->objectWillChange.subscribe([this] { redraw(); });
    followedMacro_ = macro;
}

MacroDetailServices ContentView::DetailParts::makePaneServices() {
    auto& services = state_.services;
    const auto redrawPane = [this] { redraw(); };
    return MacroDetailServices{
        .store = state_.store,
        .steps = services.steps,
        .dateDetector = *services.dates,
        .locale = *services.locale,
        .mainQueue = services.platform.dispatcher.mainQueue(),
        // With no maker's web site the gallery does not exist: say so rather than do nothing.
        .openExamplesPage =
            [view = view_, &services] {
                const auto base = railsAppBaseURL(services.platform.bundle);
                if (!base.empty()) {
                    openExamplesPage(services.platform.workspace, base.buffer(), services.logger);
                    return;
                }
                services.logger.log("There is no example gallery to open", false);
                if (auto self = view.lock(); self && *self)
                    (*self)->sheet(missingPageAlert(services.localizer, MissingPage::exampleGallery));
            },
        .header = [this](const MacroDetail& pane) { return renderHeader(pane); },
        .editor = services.editor ? std::function<platform::ViewNode(const MacroDetailEditorInput&)>(
                                        [this](const MacroDetailEditorInput& input) { return renderEditor(input); })
                                  : nullptr,
        // Its hover state lives with the pane, and a hover redraws it.
        .ctaButton = [redrawPane, hovered = std::make_shared<bool>(false)](std::string label, std::function<void()> action) {
            platform::ViewNode text{.kind = platform::ViewKind::text, .id = "ctaLabel"};
            text.attrs.text = std::move(label);
            return FatCTAButton(std::move(action), false, std::move(text), redrawPane).hoverStateIn(hovered).render("cta");
        },
    };
}

AppScopePickerServices ContentView::DetailParts::makeScopePickerServices() {
    auto& services = state_.services;
    return AppScopePickerServices{
        .panels = services.shell.panels,
        .workspace = services.platform.workspace,
        .mainWindow = [this] { return mainWindow(); },
        .cacheIcon = services.cacheIcon,
        // Under the picker, as a pop-up button's menu opens, on the next turn: the menu waits in a loop of its own
        // until it closes, which must not hold up whoever pressed the picker (an accessibility client's request is
        // answered first).
        .showMenu = [this, menus = &services.shell.menus, queue = &services.platform.dispatcher.mainQueue()](
                        const platform::Menu& menu) {
            queue->post([this, view = view_, menus, menu] {
                // The parts go with the view: a menu asked for just before it went is not shown.
                if (auto self = view.lock(); !self || !*self) return;
                const auto window = mainWindow();
                menus->popUp(menu, std::nullopt, Point{0, 24},
                             platform::ViewRef{window ? window->windowNumber() : 0, "appScopePicker"});
            });
        },
    };
}

MacroDetailHeader::Services ContentView::DetailParts::makeHeaderServices() {
    auto& services = state_.services;
    return MacroDetailHeader::Services{
        .store = state_.store,
        .commands = services.commands,
        .mainQueue = services.platform.dispatcher.mainQueue(),
        .systemEvents = services.systemEvents,
        .layout = services.platform.keyboardLayout,
        .alerts = services.shell.alerts,
        .fonts = services.shell.fonts,
        .defaults = services.platform.defaults,
        .steps = services.steps,
        .mainWindow = [this] { return mainWindow(); },
        .analytics = services.analytics,
        .menus = &services.shell.menus,
        .input = &services.platform.inputState,
        .shortcutsToolInstalled = [&services] { return isShortcutsToolInstalled(services.platform.processes); },
        .scopePicker = &scopePickerServices_,
    };
}

platform::ViewNode ContentView::DetailParts::renderHeader(const MacroDetail& pane) {
    MacroDetailHeader::Inputs inputs{.macro = pane.macro,
                                     .isRunning = pane.isRunning,
                                     .onStartRecording = pane.onStartRecording,
                                     .onRun = pane.onRun,
                                     .onRepeat = pane.onRepeat,
                                     .onAbort = pane.onAbort,
                                     .onDelete = pane.onDelete,
                                     .isOptionHeldDown = pane.isOptionHeldDown};
    if (!header_) {
        // The analytics may have come with the shell after this view was made.
        auto services = headerServices_;
        services.analytics = state_.services.analytics;
        header_ = std::make_unique<MacroDetailHeader>(std::move(services), std::move(inputs), [this] { redraw(); });
    } else {
        header_->update(std::move(inputs));
    }
    return header_->render();
}

platform::ViewNode ContentView::DetailParts::renderEditor(const MacroDetailEditorInput& input) {
    const MacroDetailWebViewCallbacks callbacks{input.callbacks.onDeleteAction,
                                                input.callbacks.onAddAction,
                                                input.callbacks.onConvertTypedTextActionToPasteAction,
                                                input.callbacks.onConvertFormattableDateActionToInsertDate,
                                                input.callbacks.onConvertTypedTextActionToKeystroke,
                                                input.callbacks.onConvertToSystemClickAction};
    // Every render of the pane renders the page: a change inside one step (an undo of a target choice, say) is no
    // change of the macro's list, and the page must show it all the same.
    if (!editor_)
        editor_ = MacroDetailWebViewViewController::make(*state_.services.editor, input.macro, input.isHUDViewMode, callbacks);
    else
        editor_->update(input.macro, input.isHUDViewMode, callbacks);
    // The menus and popovers the page asks for are placed at the page's points, inside this node.
    const auto window = mainWindow();
    editor_->setViewRef({window ? window->windowNumber() : 0, "macroEditor"});
    return editor_->view("macroEditor");
}

void ContentView::makeDetailParts() {
    if (state_->services.dates && state_->services.locale)
        state_->detailParts = std::make_unique<DetailParts>(*state_, state_->self);
}

void ContentView::receiveHeaderRequests(const Publisher<void>& editHotkey, const Publisher<void>& changeName) {
    // Handed to the header shown at the time; a request while none is shown is lost.
    const auto header = [this]() -> MacroDetailHeader* {
        return state_->detailParts ? state_->detailParts->header() : nullptr;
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
    if (!macro || !state.detailParts) return {.kind = platform::ViewKind::vstack, .id = "macroDetail"};
    auto& parts = *state.detailParts;
    parts.follow(macro);
    const auto weak = std::weak_ptr<ContentView*>(state.self);
    const auto act = [weak](void (*operation)(ContentView&)) {
        return [weak, operation] {
            if (auto self = weak.lock(); self && *self) operation(**self);
        };
    };
    MacroDetail pane{.services = &parts.paneServices(),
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
