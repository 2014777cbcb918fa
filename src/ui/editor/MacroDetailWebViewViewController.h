#pragma once

#include "core/Geometry.h"
#include "core/Subject.h"
#include "core/Subscription.h"
#include "core/Uuid.h"
#include "input/KeyboardShortcutAction.h"
#include "input/SystemEventListener.h"
#include "model/DateFormat.h"
#include "model/ExtensionSupportedBrowser.h"
#include "model/Modifier.h"
#include "model/NewActionType.h"
#include "platform/Telemetry.h"
#include "platform/Types.h"
#include "platform/UiTypes.h"
#include "platform/ViewTree.h"
#include "platform/WebView.h"
#include "ui/editor/IncomingMacroDetailWebViewMessage.h"
#include "ui/editor/RenderMessageWriter.h"

#include <boost/json/value.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

namespace platform {
class AppleScriptRunner;
class Bundle;
class Panels;
class Popover;
} // namespace platform

class Action;
class ActionRegistry;
class Clock;
class LocaleSettings;
class LogSink;
class Macro;
class Store;
class UndoManager;

// The editor page's file among the resources.
inline constexpr std::string_view editorPageResource = "macro-detail-web-view/dist/index";
inline constexpr std::string_view editorMessageHandlerName = "messageHandler";

// The edits the detail pane performs for the editor; it owns the macro's undoable edits and the store.
struct MacroDetailWebViewCallbacks {
    std::function<void(const Uuid& actionID)> onDeleteAction;
    std::function<void(NewActionType, NewActionPosition, const Uuid& anchorID)> onAddAction;
    std::function<void(const Uuid& actionID)> onConvertTypedTextActionToPasteAction;
    std::function<void(const Uuid& actionID)> onConvertFormattableDateActionToInsertDate;
    std::function<void(const Uuid& actionID)> onConvertTypedTextActionToKeystroke;
    std::function<void(const Uuid& actionID, ExtensionSupportedBrowser)> onConvertToSystemClickAction;
};

// The date-format editor shown in an insert-date step's popover.
class DateFormatTokensEditor {
public:
    virtual ~DateFormatTokensEditor() = default;
    // Shows `format`; before the editor's views exist it only keeps it for them.
    virtual void setDateFormat(DateFormat format) = 0;
    // What the popover shows.
    virtual std::shared_ptr<platform::ViewHost> content() = 0;
};

class MacroDetailWebViewViewController;

// The native menus and the date-format editor that the page opens. Each is optional: without it the request
// does nothing.
struct MacroDetailWebViewMenus {
    // One step (`steps` holds it and `isGroup` is false), or a group of the steps found (possibly none).
    std::function<void(MacroDetailWebViewViewController&, std::vector<std::shared_ptr<Action>> steps, bool isGroup,
                       Point point)>
        showActionContextMenu;
    std::function<void(MacroDetailWebViewViewController&, const std::vector<Uuid>& actionIDs, Point point)>
        showAppScopePickerMenu;
    std::function<void(MacroDetailWebViewViewController&, const ShowActionSpecificContextMenuMessage&)>
        showActionSpecificMenu;
    // An editor showing `format` that calls `onChange` with each format the user makes.
    std::function<std::shared_ptr<DateFormatTokensEditor>(DateFormat format,
                                                          std::function<void(DateFormat)> onChange)>
        makeDateFormatEditor;
};

struct MacroDetailWebViewServices {
    platform::WebViews& webViews;
    platform::Panels& panels;
    const platform::Bundle& bundle;
    Queue& mainQueue;
    const Clock& clock;
    const LocaleSettings& locale;
    const ActionRegistry& registry;
    UndoManager& undoManager;
    Store& store;
    LogSink& log;
    // The command bus.
    Subject<KeyboardShortcutAction>& commands;
    SystemEventListener& systemEvents;
    platform::AppleScriptRunner& appleScripts;
    // The cached PNG icon of an application, or of a website; none when it is not cached (yet). Asking for a
    // missing application icon may start caching it.
    std::function<std::optional<platform::Bytes>(const std::string& bundleIdentifier)> cachedAppIconPNG = {};
    std::function<std::optional<platform::Bytes>(const std::string& domain)> cachedFaviconPNG = {};
    // Announces the identifier or domain of each icon as it is cached: a request that found none is answered then.
    Subject<std::string>* iconAvailable = nullptr;
    // Usage analytics; the callee checks the user's consent.
    std::function<void(std::string name, platform::PropertyMap properties)> logEvent = {};
    MacroDetailWebViewMenus menus = {};
};

// Hosts the editor page for one macro at a time: loads it in a web view, keeps it in step with the macro through
// JSON messages and carries out what the page asks. Main thread only. Owned through shared pointers, so that
// what the page, the undo history and the key capture call back into can tell whether it is still there.
class MacroDetailWebViewViewController : public std::enable_shared_from_this<MacroDetailWebViewViewController> {
public:
    static std::shared_ptr<MacroDetailWebViewViewController> make(MacroDetailWebViewServices services,
                                                                  std::shared_ptr<Macro> macro, bool isHUDViewMode,
                                                                  MacroDetailWebViewCallbacks callbacks);
    MacroDetailWebViewViewController(MacroDetailWebViewServices services, std::shared_ptr<Macro> macro,
                                     bool isHUDViewMode, MacroDetailWebViewCallbacks callbacks);
    // Tears down.
    ~MacroDetailWebViewViewController();
    MacroDetailWebViewViewController(const MacroDetailWebViewViewController&) = delete;
    MacroDetailWebViewViewController& operator=(const MacroDetailWebViewViewController&) = delete;

    // What the detail pane hands in on every render: all of it replaces what was there, then the page is rendered.
    void update(std::shared_ptr<Macro> macro, bool isHUDViewMode, MacroDetailWebViewCallbacks callbacks);
    void setMacro(std::shared_ptr<Macro> macro);

    const std::shared_ptr<Macro>& macro() const { return macro_; }
    bool isHUDViewMode() const { return isHUDViewMode_; }
    const MacroDetailWebViewCallbacks& callbacks() const { return callbacks_; }

    // The web view, made and set up on first use.
    const std::shared_ptr<platform::WebView>& webView();
    // A web-view node showing this controller's page; its representable controller hands out the web view.
    platform::ViewNode view(std::string nodeId);
    // Where the menus and the popover open; the host tells it once the view is placed.
    void setViewRef(platform::ViewRef ref) { viewRef_ = std::move(ref); }
    const platform::ViewRef& viewRef() const { return viewRef_; }

    // Unregisters from the page, ends the edit-step subscription and any key capture. Later messages are lost.
    void tearDown();

    // --- Transport -------------------------------------------------------------------------------------------
    void sendMessage(const std::string& messageText);
    void renderActions();
    void enterActionEditMode(const Uuid& actionID);
    // What the page posted to "messageHandler".
    void handleScriptMessage(const platform::ScriptBody& body);
    void handleMessage(const IncomingMacroDetailWebViewMessage& body);

    // --- Operations on the page's requests ------------------------------------------------------------------
    // Replaces the step with the updated step's id (nested or not); undoable when named, coalesced by the group id.
    void applyActionUpdate(std::shared_ptr<Action> updated, std::optional<std::string> undoActionName,
                           std::optional<std::string> undoGroupID);
    void cacheAppScopeIconImage(const std::string& scopeType, const std::string& identifier);
    void beginMonitoringKeystrokes(const Uuid& actionID);
    EventConsumptionStatus reportUpdatedKeystroke(const ExclusiveCallbackMessage& message, const Uuid& actionID);
    void keystrokeMonitoringStopped(const Uuid& actionID);
    bool isMonitoringKeystrokes() const { return static_cast<bool>(removeExclusiveCallback_); }
    void showInsertDateActionPopover(const ShowInsertDateActionPopoverMessage& request);
    void compileAppleScriptAction(const Uuid& actionID);

    // The step with that id among all the macro's steps, nested ones included.
    std::shared_ptr<Action> findAction(const Uuid& id) const;

    // The text of the render message as `renderActions` would send it now.
    std::string renderMessageText() const;

private:
    void viewDidLoad();
    // Renders again whenever the macro's list of steps changes, on the next turn of the main queue: a recording
    // grows the list while nothing else redraws the editor.
    void observeSteps();
    // An update's integers that the page could not hold exactly, put back as stored where the page left them.
    void restoreUnchangedNumbers(boost::json::value& message) const;
    void changeDateFormat(const Uuid& actionID, DateFormat format);
    static void applyUpdate(const std::weak_ptr<MacroDetailWebViewViewController>& controller,
                            UndoManager& undoManager, Store& store, const std::shared_ptr<Macro>& macro,
                            std::shared_ptr<Action> updated, std::optional<std::string> undoActionName,
                            std::optional<std::string> undoGroupID);
    static void restoreDateFormat(const std::weak_ptr<MacroDetailWebViewViewController>& controller, Store& store,
                                  const std::shared_ptr<Macro>& macro, const Uuid& actionID, DateFormat format);

    MacroDetailWebViewServices services_;
    std::shared_ptr<Macro> macro_;
    bool isHUDViewMode_ = false;
    MacroDetailWebViewCallbacks callbacks_;
    EventCallbackRemover removeExclusiveCallback_;
    std::optional<Uuid> monitoredActionID_;
    ModifierSet currentModifiers_;
    std::shared_ptr<DateFormatTokensEditor> dateFormatTokensEditorViewController_;
    std::shared_ptr<platform::Popover> popover_;
    std::vector<Subscription> subscriberStorage_;
    Subscription stepsObserver_;
    std::weak_ptr<Macro> observedMacro_;
    // The list the page was last sent: a change already rendered is not rendered twice.
    std::vector<std::shared_ptr<Action>> renderedActions_;
    std::shared_ptr<platform::WebView> webView_;
    bool pageRegistered_ = false;
    // Keeps each step's written form between renders, so a long macro's render writes only what changed.
    mutable RenderMessageWriter renderWriter_;
    // Icons the page asked for that were not cached yet: identifier or domain -> scope type.
    std::map<std::string, std::string> awaitedIcons_;
    platform::ViewRef viewRef_;
};

} // namespace quillory
