// What the main window shows, the list's callbacks and the element-click bar.

#include "ui/main/ContentView.h"

#include "model/Macro.h"
#include "recording/ElementClickRecorder.h"
#include "store/Store.h"
#include "ui/main/ContentViewState.h"
#include "ui/main/MacroSearch.h"
#include "ui/main/MacrosListingView.h"
#include "ui/main/MainWindowController.h"

#include <algorithm>

namespace quillory {

using namespace std::chrono_literals;

namespace {

constexpr double minimumWidth = 800, minimumHeight = 600;
constexpr double elementClickBarWidth = 500, elementClickBarHeight = 150;

platform::ViewNode node(platform::ViewKind kind, std::string id, platform::Attributes attrs = {},
                        std::vector<platform::ViewNode> children = {}) {
    return {.kind = kind, .id = std::move(id), .attrs = std::move(attrs), .children = std::move(children)};
}


} // namespace

std::vector<std::shared_ptr<Macro>> ContentView::displayedMacros() const {
    const auto& macros = state_->store.macros.get();
    if (searchFieldText->empty() || !isShowingFilterField.get()) return macros;
    return filterMacros(macros, searchFieldText.get());
}

void ContentView::startElementClickRecorder(const Uuid& actionID) {
    auto& state = *state_;
    if (state.store.isRecording.get() || state.elementClickRecorder.isRecording.get()) return;
    state.elementClickRecorder.start(
        [weak = std::weak_ptr<ContentView*>(state.self), actionID](std::shared_ptr<Action> recorded) {
            if (auto self = weak.lock(); self && *self) (*self)->finishElementClickRecording(std::move(recorded), actionID);
        });
    enterCompactMode(elementClickBarWidth, elementClickBarHeight);
}

void ContentView::finishElementClickRecording(std::shared_ptr<Action> recorded, const Uuid& actionID) {
    if (state_->windowController) state_->windowController->exitCompactMode();
    restoreMinimumSizeLater();
    if (!recorded) return;
    if (const auto macro = state_->store.selectedMacro()) macro->replaceAction(actionID, std::move(recorded));
    state_->store.save();
}

void ContentView::hideFilterField() {
    searchFieldShouldFocus = false;
    isShowingFilterField = false;
}

void ContentView::addMacroFromList() {
    if (!state_->store.isRecording.get()) state_->store.addMacro();
}

void ContentView::selectMacroFromList(const Macro& macro) { select(macro); }

void ContentView::deleteMacroFromList(const Macro& macro) { state_->store.deleteMacro(macro.id()); }

platform::ViewNode ContentView::render() const {
    using platform::ViewKind;
    auto& state = *state_;
    const auto weak = std::weak_ptr<ContentView*>(state.self);
    // Every handler goes through the view, which may be gone by the time a stale render's handler runs.
    const auto act = [weak](void (*operation)(ContentView&)) {
        return [weak, operation] {
            if (auto self = weak.lock(); self && *self) operation(**self);
        };
    };

    platform::ViewNode root = node(ViewKind::vstack, "content");
    if (isFrameMinSizeRestricted.get()) {
        root.attrs.frame.minWidth = minimumWidth;
        root.attrs.frame.minHeight = minimumHeight;
    }
    root.attrs.frame.maxWidth = root.attrs.frame.maxHeight = platform::Frame::infinity;
    root.on.appear = act([](ContentView& view) { view.setUp(); });

    if (!hasPermissions.get()) {
        root.children.push_back(node(
            ViewKind::text, "permissionRequest",
            {.text = text("Please grant Quillory Accessibilty permissions in your desktop's accessibility settings "
                          "(turn on assistive technologies) to continue")}));
        return root;
    }

    const bool clickRecording = state.elementClickRecorder.isRecording.get();
    const bool recording = state.store.isRecording.get() || clickRecording;
    auto content = node(ViewKind::hstack, "main", {.spacing = 0});
    if (!recording) {
        auto column = node(ViewKind::vstack, "listColumn", {.spacing = 0});
        if (isShowingFilterField.get()) {
            auto field = node(ViewKind::textField, "searchField",
                              {.value = searchFieldText.get(),
                               .placeholder = text("Search by name or hotkey"),
                               .font = platform::FontSpec{"Helvetica Neue", 14},
                               .foreground = "primaryText",
                               .focused = searchFieldShouldFocus.get(),
                               .tag = 3});
            field.on.change = [weak](const std::string& typed) {
                if (auto self = weak.lock(); self && *self) (*self)->searchFieldText = typed;
            };
            field.on.cancel = act([](ContentView& view) { view.hideFilterField(); });
            field.on.endEditing = act([](ContentView& view) { view.searchFieldShouldFocus = false; });
            auto block = node(ViewKind::vstack, "searchBlock",
                              {.animation = platform::Animation{.duration = 0.1},
                               .transition = platform::Transition::moveFromTop},
                              // Space beside the field, not inside it: a field's own padding is within its frame.
                              {node(ViewKind::vstack, "searchFieldMargins",
                                    {.padding = platform::EdgeInsets::horizontal(12)}, {std::move(field)}),
                               node(ViewKind::divider, "searchDivider",
                                    {.background = "lightBorder", .padding = {.top = 8}})});
            column.children.push_back(std::move(block));
        }
        const auto selected = state.store.selectedMacro();
        MacrosListingView list{
            .macros = displayedMacros(),
            .onNewMacro = act([](ContentView& view) { view.addMacroFromList(); }),
            .onSelectMacro = [weak](const std::shared_ptr<Macro>& macro) {
                if (auto self = weak.lock(); self && *self) (*self)->selectMacroFromList(*macro);
            },
            .onDeleteMacro = [weak](const std::shared_ptr<Macro>& macro) {
                if (auto self = weak.lock(); self && *self) (*self)->deleteMacroFromList(*macro);
            },
            .store = &state.store,
            .selectedMacroID = selected ? selected->id() : Uuid(),
            .searchFieldText = isShowingFilterField.get() ? searchFieldText.get() : std::string(),
            .row = [this, all = std::make_shared<const std::vector<std::shared_ptr<Macro>>>(state.store.macros.get())](
                       const MacroListingRowInput& input) { return listRow(input, all); },
        };
        column.children.push_back(list.render());
        // The drag area sits above the list rather than over it: an overlaid list would take no width of its own.
        auto sidebar = node(ViewKind::vstack, "sidebar",
                            {.background = "secondaryBackground",
                             .alignment = platform::Alignment::top,
                             .frame = {.width = 220, .maxHeight = platform::Frame::infinity}},
                            {node(ViewKind::windowDragArea, "windowDrag",
                                  {.frame = {.width = 220, .height = 36}}),
                             std::move(column)});
        content.children.push_back(std::move(sidebar));
        content.children.push_back(node(ViewKind::divider, "sidebarDivider", {.background = "lightBorder"}));
    }

    const auto shown = clickRecording ? state.elementClickRecorder.macro : state.store.selectedMacro();
    content.children.push_back(detailPane(shown, recording));
    root.children.push_back(std::move(content));
    return root;
}

} // namespace quillory
