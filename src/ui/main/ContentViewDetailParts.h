#pragma once

// The detail pane's parts, which the main view makes once and keeps: the services the pane, its header and the
// header's scope picker read, the header itself and the one editor page.

#include "core/Subscription.h"
#include "ui/main/ContentView.h"
#include "ui/main/KeyboardShortcutAppScopePickerView.h"
#include "ui/main/MacroDetail.h"
#include "ui/main/MacroDetailHeader.h"

#include <memory>

namespace quillory {

class MacroDetailWebViewViewController;

class ContentView::DetailParts {
public:
    // Needs the view's date detector and locale settings; the view makes none without them.
    DetailParts(State& state, std::weak_ptr<ContentView*> view);
    ~DetailParts();
    DetailParts(const DetailParts&) = delete;
    DetailParts& operator=(const DetailParts&) = delete;

    // The shown macro's changes redraw the pane, as the editor must show every one of them.
    void follow(const std::shared_ptr<Macro>& macro);

    MacroDetailServices& paneServices() { return paneServices_; }
    // The header on screen, if one has been shown.
    MacroDetailHeader* header() const { return header_.get(); }

private:
    void redraw() const;
    std::shared_ptr<platform::Window> mainWindow() const;
    platform::ViewNode renderHeader(const MacroDetail& pane);
    platform::ViewNode renderEditor(const MacroDetailEditorInput& input);
    MacroDetailServices makePaneServices();
    AppScopePickerServices makeScopePickerServices();
    MacroDetailHeader::Services makeHeaderServices();

    State& state_;
    std::weak_ptr<ContentView*> view_;
    MacroDetailServices paneServices_;
    AppScopePickerServices scopePickerServices_;
    MacroDetailHeader::Services headerServices_;
    // Made for the first macro shown, then updated: the header keeps its editing state across renders.
    std::unique_ptr<MacroDetailHeader> header_;
    std::shared_ptr<MacroDetailWebViewViewController> editor_;
    std::weak_ptr<Macro> followedMacro_;
    Subscription macroChanges_;
};

} // namespace quillory
