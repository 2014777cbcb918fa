#include "ui/main/MacroDetail.h"

#include "model/Macro.h"
#include "model/LogSink.h"
#include "platform/Workspace.h"
#include "store/Store.h"
#include "ui/main/ThemeColors.h"
#include "ui/main/WindowDragTransferringView.h"

#include <boost/url/parse.hpp>

namespace quillory {

namespace {

using platform::ViewKind;
using platform::ViewNode;

constexpr std::string_view galleryLinkText = "example gallery";

ViewNode text(std::string id, std::string s) {
    ViewNode node{.kind = ViewKind::text, .id = std::move(id)};
    node.attrs.text = std::move(s);
    return node;
}

ViewNode hintText(std::string id, std::string s) {
    auto node = text(std::move(id), std::move(s));
    node.attrs.font = platform::FontSpec{"Helvetica Neue", 14};
    node.attrs.foreground = themeColor::secondaryText;
    node.attrs.alignment = platform::Alignment::center;
    node.attrs.textAlignment = platform::TextAlignment::center;
    // Line spacing 5: the text view's own spacing between lines.
    node.attrs.spacing = 5;
    return node;
}

// A borderless button whose label names the gallery in the brand colour.
ViewNode galleryButton(std::string id, std::string before, std::string after, std::function<void()> open) {
    auto label = hintText(id + "/label", before + std::string(galleryLinkText) + after);
    label.attrs.highlights.push_back({before.size(), galleryLinkText.size(), themeColor::brandText, {}, {}});
    ViewNode button{.kind = ViewKind::button, .id = std::move(id)};
    button.attrs.buttonStyle = platform::ButtonStyle::borderless;
    button.on.tap = std::move(open);
    button.children.push_back(std::move(label));
    return button;
}

ViewNode flexibleSpace(std::string id) { return ViewNode{.kind = ViewKind::spacer, .id = std::move(id)}; }

} // namespace

ViewNode MacroDetail::render() const {
    ViewNode pane{.kind = ViewKind::vstack, .id = "macroDetail"};
    pane.attrs.alignment = platform::Alignment::leading;
    pane.attrs.spacing = 0;
    pane.attrs.padding = platform::EdgeInsets::all(isRecording ? 16 : 0);
    pane.attrs.cornerRadius = isRecording ? 5 : 0;
    pane.attrs.background = isRecording ? themeColor::secondaryBackground : themeColor::background;
    pane.attrs.frame.maxHeight = platform::Frame::infinity;
    if (!services || !macro) return pane;
    auto& shared = *services;

    if (isRecording) {
        ViewNode banner{.kind = ViewKind::hstack, .id = "macroDetail/recordingBanner"};
        banner.attrs.alignment = platform::Alignment::center;
        banner.children.push_back(ThrobbingRecordIcon{shared.recordIconAnimating}.render());
        auto recording = text("macroDetail/recordingLabel", "Recording...");
        recording.attrs.font = platform::FontSpec{"Helvetica Neue Medium", 18};
        recording.attrs.foreground = themeColor::primaryText;
        banner.children.push_back(std::move(recording));
        banner.children.push_back(flexibleSpace("macroDetail/recordingBanner/space"));
        if (shared.ctaButton) banner.children.push_back(shared.ctaButton("Stop recording", onStopRecording));
        pane.children.push_back(std::move(banner));
    } else {
        if (shared.header) pane.children.push_back(shared.header(*this));
        pane.children.push_back(ViewNode{.kind = ViewKind::divider, .id = "macroDetail/divider"});
    }

    if (!macro->actions.get().empty() || isRecording) {
        ViewNode editor{.kind = ViewKind::zstack, .id = "macroDetail/editor"};
        editor.attrs.alignment = platform::Alignment::center;
        if (shared.editor) editor.children.push_back(shared.editor({macro, isRecording, editCallbacks()}));
        // Dragging anywhere on the bar's steps moves the bar.
        if (isRecording) editor.children.push_back(windowDragTransferringView("macroDetail/windowDrag"));
        pane.children.push_back(std::move(editor));
        return pane;
    }

    ViewNode hint{.kind = ViewKind::vstack, .id = "macroDetail/emptyHint"};
    hint.attrs.alignment = platform::Alignment::center;
    hint.attrs.frame.maxWidth = 500;
    hint.attrs.padding.top = 122;
    if (shared.store.macros.get().size() == 1) {
        hint.children.push_back(galleryButton("macroDetail/firstMacroHint",
                                              "You're ready to create your first macro!\nClick the Record button to get "
                                              "started, or check\nout the ",
                                              " for some inspiration.", shared.openExamplesPage));
    } else {
        hint.attrs.spacing = 0;
        // The Store keeps the tip until the selection changes; the first ask draws one.
        auto tip = hintText("macroDetail/tip", shared.store.currentTip());
        tip.attrs.padding.bottom = 48;
        hint.children.push_back(std::move(tip));
        auto question = hintText("macroDetail/notSure", "Not sure what to make next?");
        question.attrs.padding.bottom = 5;
        hint.children.push_back(std::move(question));
        hint.children.push_back(galleryButton("macroDetail/galleryLink", "Check out the ", " for some inspiration.",
                                              shared.openExamplesPage));
    }
    // Centred in the full width.
    ViewNode row{.kind = ViewKind::hstack, .id = "macroDetail/emptyHintRow"};
    row.attrs.frame.maxWidth = platform::Frame::infinity;
    row.children.push_back(std::move(hint));
    pane.children.push_back(std::move(row));
    pane.children.push_back(flexibleSpace("macroDetail/emptySpace"));
    return pane;
}

MacroDetailEditCallbacks MacroDetail::editCallbacks() const {
    MacroDetailEditCallbacks callbacks;
    if (!services || !macro) return callbacks;
    MacroDetailServices* shared = services;
    // The editor may keep these past this render: they hold the macro itself, never the pane.
    std::weak_ptr<Macro> weakMacro = macro;
    auto recordClick = onRecordElementClickForAction;

    callbacks.onDeleteAction = [shared, weakMacro](const Uuid& id) {
        auto shown = weakMacro.lock();
        if (!shown) return;
        shown->deleteAction(id);
        shared->store.save();
    };
    callbacks.onAddAction = [shared, weakMacro, recordClick](NewActionType type, NewActionPosition position,
                                                             const Uuid& anchorID) {
        auto shown = weakMacro.lock();
        if (!shown) return;
        auto added = shown->addAction(shared->steps, type, position, anchorID);
        if (!added) return;
        const Uuid id = added->id();
        // A new click takes its target from the click-target recorder, not from the editor.
        if (type == NewActionType::click) {
            if (recordClick) recordClick(id);
            return;
        }
        // After the add has returned, so that the editor already shows the new step.
        shared->mainQueue.post([shared, id] { shared->store.editActionSubject.send(id); });
    };
    callbacks.onConvertTypedTextActionToPasteAction = [shared, weakMacro](const Uuid& id) {
        if (auto shown = weakMacro.lock()) shown->changeToPasteText(shared->steps, id);
    };
    // These two act on the selected macro, whatever macro the pane shows.
    callbacks.onConvertFormattableDateActionToInsertDate = [shared](const Uuid& id) {
        if (auto selected = shared->store.selectedMacro())
            selected->convertFormattableDateActionToInsertDate(shared->steps, shared->dateDetector, shared->locale, id);
    };
    callbacks.onConvertTypedTextActionToKeystroke = [shared](const Uuid& id) {
        if (auto selected = shared->store.selectedMacro()) selected->changeToPressSpace(shared->steps, id);
    };
    callbacks.onConvertToSystemClickAction = [shared, weakMacro](const Uuid& id, ExtensionSupportedBrowser browser) {
        if (auto shown = weakMacro.lock()) shown->changeToPointClick(shared->steps, id, browser, true);
    };
    return callbacks;
}

std::optional<platform::Url> examplesPageAddress(std::string_view siteBase) {
    if (siteBase.empty()) return std::nullopt;
    auto parsed = boost::urls::parse_absolute_uri(siteBase);
    if (!parsed || parsed->scheme_id() != boost::urls::scheme::https || parsed->host().empty()) return std::nullopt;
    platform::Url url(*parsed);
    url.set_path("/examples");
    url.set_query("ref=quillory");
    url.remove_fragment();
    return url;
}

void openExamplesPage(platform::Workspace& workspace, std::string_view siteBase, LogSink& log) {
    auto address = examplesPageAddress(siteBase);
    if (!address) {
        log.log("Examples page not opened: no web site is set", false);
        return;
    }
    workspace.openUrl(*address);
}

} // namespace quillory
