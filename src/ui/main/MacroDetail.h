#pragma once

#include "core/Queue.h"
#include "core/Uuid.h"
#include "model/ExtensionSupportedBrowser.h"
#include "model/NewActionType.h"
#include "platform/Types.h"
#include "platform/ViewTree.h"
#include "ui/main/ThrobbingRecordIcon.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

namespace platform {
class DateDetector;
class Workspace;
}

class LocaleSettings;
class LogSink;
class Macro;
class StepFactory;
class Store;

// What the step editor may ask of the pane that hosts it: each request becomes one edit of the macro.
struct MacroDetailEditCallbacks {
    std::function<void(const Uuid& id)> onDeleteAction;
    std::function<void(NewActionType type, NewActionPosition position, const Uuid& anchorID)> onAddAction;
    std::function<void(const Uuid& id)> onConvertTypedTextActionToPasteAction;
    std::function<void(const Uuid& id)> onConvertFormattableDateActionToInsertDate;
    std::function<void(const Uuid& id)> onConvertTypedTextActionToKeystroke;
    std::function<void(const Uuid& id, ExtensionSupportedBrowser browser)> onConvertToSystemClickAction;
};

// What the step editor is drawn from.
struct MacroDetailEditorInput {
    std::shared_ptr<Macro> macro;
    // The compact recording bar's form.
    bool isHUDViewMode = false;
    MacroDetailEditCallbacks callbacks;
};

struct MacroDetail;

// The program's parts the pane works with, and the views of others that it places.
struct MacroDetailServices {
    Store& store;
    const StepFactory& steps;
    platform::DateDetector& dateDetector;
    const LocaleSettings& locale;
    Queue& mainQueue;
    // Opens the examples page in the default browser (it says so in the log when no site is set).
    std::function<void()> openExamplesPage;
    // The macro header (name, hotkey, Record, Run, Repeat, Stop, trash) for the pane's macro and flags.
    std::function<platform::ViewNode(const MacroDetail& pane)> header;
    // The step editor; it keeps one controller for as long as its node stays in place.
    std::function<platform::ViewNode(const MacroDetailEditorInput& input)> editor;
    // A call-to-action button in its primary look.
    std::function<platform::ViewNode(std::string label, std::function<void()> action)> ctaButton;
    // The recording banner's icon state, kept across renders; the host renders again on its onChange.
    ViewState<bool> recordIconAnimating{false};
};

// The right-hand pane of the main window: the selected macro's header and step editor, or, while a recording
// runs, the compact recording bar's banner over the editor. Made anew on every render; it owns no state.
struct MacroDetail {
    MacroDetailServices* services = nullptr;
    std::shared_ptr<Macro> macro;
    bool isRunning = false;
    bool isRecording = false;
    std::function<void()> onStartRecording;
    std::function<void()> onStopRecording;
    // Asks the host to record a click target for the step of that id.
    std::function<void(const Uuid& actionID)> onRecordElementClickForAction;
    std::function<void()> onRun;
    std::function<void()> onRepeat;
    std::function<void()> onAbort;
    std::function<void()> onDelete;
    bool isOptionHeldDown = false;

    platform::ViewNode render() const;
    // The editor's requests wired to the macro's edits.
    MacroDetailEditCallbacks editCallbacks() const;
};

// The address of the examples page on the maker's site ("<site>/examples?ref=quillory"); none when no site is set
// or the site is not an https address.
std::optional<platform::Url> examplesPageAddress(std::string_view siteBase);
// Opens it in the default browser; without an address nothing opens and the log says why.
void openExamplesPage(platform::Workspace& workspace, std::string_view siteBase, LogSink& log);

} // namespace quillory
