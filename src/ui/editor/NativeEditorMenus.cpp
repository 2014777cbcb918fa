#include "ui/editor/NativeEditorMenus.h"

#include "ui/editor/DateFormatTokensEditorViewController.h"

#include "model/Macro.h"
#include "model/MacroSaver.h"
#include "platform/Menus.h"
#include "ui/editor/ClickTargetMenus.h"
#include "ui/editor/StepContextMenus.h"
#include "ui/editor/StepSpecificMenus.h"

namespace quillory {

namespace {

// The menus outlive the request that opened them: what they call back reaches the controller only while it lives.
std::function<void()> renderLater(MacroDetailWebViewViewController& controller) {
    std::weak_ptr<MacroDetailWebViewViewController> weak = controller.weak_from_this();
    return [weak] {
        if (auto self = weak.lock()) self->renderActions();
    };
}

std::function<std::shared_ptr<Macro>()> shownMacro(MacroDetailWebViewViewController& controller) {
    std::weak_ptr<MacroDetailWebViewViewController> weak = controller.weak_from_this();
    return [weak]() -> std::shared_ptr<Macro> {
        auto self = weak.lock();
        return self ? self->macro() : nullptr;
    };
}

ClickTargetMenuServices clickServices(const NativeEditorMenuServices& s, MacroDetailWebViewViewController& controller) {
    MacroSaver* saver = &s.saver;
    return ClickTargetMenuServices{ClickTargetEditContext{s.undoManager, s.saver, s.selectedMacro},
                                   renderLater(controller), controller.callbacks().onConvertToSystemClickAction,
                                   [saver] { saver->save(); }};
}

} // namespace

MacroDetailWebViewMenus nativeEditorMenus(NativeEditorMenuServices s) {
    auto services = std::make_shared<NativeEditorMenuServices>(std::move(s));
    MacroDetailWebViewMenus menus;
    menus.showActionContextMenu = [services](MacroDetailWebViewViewController& controller,
                                             std::vector<std::shared_ptr<Action>> steps, bool isGroup, Point point) {
        const auto& c = controller.callbacks();
        ActionContextMenuServices menuServices{
            StepEditCallbacks{c.onDeleteAction, c.onAddAction, c.onConvertTypedTextActionToPasteAction,
                              c.onConvertFormattableDateActionToInsertDate, renderLater(controller)},
            services->dates, services->locale, services->hasShortcutsTool};
        std::shared_ptr<Action> single = !isGroup && !steps.empty() ? steps.front() : nullptr;
        std::optional<std::vector<std::shared_ptr<Action>>> group;
        if (isGroup) group = std::move(steps);
        auto menu = actionContextMenu(single, group, menuServices);
        services->menus.popUp(menu, std::nullopt, point, controller.viewRef());
    };
    menus.showAppScopePickerMenu = [services](MacroDetailWebViewViewController& controller,
                                              const std::vector<Uuid>& actionIDs, Point point) {
        MacroSaver* saver = &services->saver;
        AppScopePickerServices pickerServices{services->steps, shownMacro(controller), [saver] { saver->save(); },
                                              renderLater(controller)};
        if (auto menu = appScopePickerMenu(actionIDs, pickerServices))
            services->menus.popUp(*menu, std::nullopt, point, controller.viewRef());
    };
    menus.showActionSpecificMenu = [services](MacroDetailWebViewViewController& controller,
                                              const ShowActionSpecificContextMenuMessage& request) {
        auto step = controller.findAction(request.actionID);
        if (!step) return;
        StepSpecificMenuServices menuServices{clickServices(*services, controller), services->undoManager,
                                              services->macros, services->selectedMacro, services->alerts,
                                              services->mainWindow, services->listShortcuts};
        if (auto menu = actionSpecificMenu(step, menuServices))
            services->menus.popUp(*menu, std::nullopt, request.point, controller.viewRef());
    };
    return menus;
}

namespace {

class TokensEditorInPopover final : public DateFormatTokensEditor {
public:
    TokensEditorInPopover(Queue& mainQueue, const Clock& clock, const LocaleSettings& locale, DateFormat format,
                          std::function<void(DateFormat)> onChange)
        : editor_(std::move(format), [onChange = std::move(onChange)](const DateFormat& f) { if (onChange) onChange(f); }, clock,
                  locale),
          host_(std::make_shared<platform::ViewHost>(mainQueue, [this] { return editor_.render(); })) {
        host_->observe(editor_);
    }
    void setDateFormat(DateFormat format) override {
        editor_.setDateFormat(std::move(format));
        host_->setNeedsRender();
    }
    std::shared_ptr<platform::ViewHost> content() override { return host_; }

private:
    DateFormatTokensEditorViewController editor_;
    std::shared_ptr<platform::ViewHost> host_;
};

} // namespace

std::function<std::shared_ptr<DateFormatTokensEditor>(DateFormat, std::function<void(DateFormat)>)>
dateFormatTokensEditors(Queue& mainQueue, const Clock& clock, const LocaleSettings& locale) {
    return [&mainQueue, &clock, &locale](DateFormat format, std::function<void(DateFormat)> onChange) {
        return std::make_shared<TokensEditorInPopover>(mainQueue, clock, locale, std::move(format), std::move(onChange));
    };
}

} // namespace quillory
