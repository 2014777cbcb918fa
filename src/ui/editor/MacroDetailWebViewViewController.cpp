#include "ui/editor/MacroDetailWebViewViewController.h"

#include "actions/InsertDateAction.h"
#include "actions/ExecuteAppleScriptAction.h"
#include "input/KeystrokeSystemEvent.h"
#include "model/Localized.h"
#include "model/LogSink.h"
#include "model/Macro.h"
#include "model/UndoManager.h"
#include "platform/AppleScriptRunner.h"
#include "platform/Bundle.h"
#include "platform/Panels.h"
#include "store/Store.h"
#include "ui/editor/OutgoingMacroDetailWebViewMessage.h"
#include "ui/editor/RenderActionsMessage.h"

#include <boost/json/parse.hpp>

#include <cmath>
#include <utility>

namespace quillory {

namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

std::string base64(const platform::Bytes& bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int shift : {18, 12, 6, 0}) out += alphabet[(n >> shift) & 63];
    }
    if (std::size_t rest = bytes.size() - i; rest > 0) {
        std::uint32_t n = bytes[i] << 16;
        if (rest == 2) n |= bytes[i + 1] << 8;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += rest == 2 ? alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// The page's numbers are doubles: a stored integer above 2^53 comes back rounded (2^64 - 1 as 1.8446744073709552e19),
// which no integer field would take. Where the page sends the double of the stored integer, it did not change it:
// the stored integer goes back in its place.
void restoreExactIntegers(boost::json::value& sent, const boost::json::value& stored) {
    constexpr double exactLimit = 9007199254740992.0;  // 2^53
    if (sent.is_object() && stored.is_object()) {
        for (auto& [key, value] : sent.get_object())
            if (const auto* was = stored.get_object().if_contains(key)) restoreExactIntegers(value, *was);
    } else if (sent.is_array() && stored.is_array()) {
        auto& items = sent.get_array();
        const auto& before = stored.get_array();
        for (std::size_t i = 0; i < items.size() && i < before.size(); ++i) restoreExactIntegers(items[i], before[i]);
    } else if (sent.is_number() && (stored.is_int64() || stored.is_uint64())) {
        const double page = sent.to_number<double>();
        const double exact = stored.to_number<double>();
        if (std::abs(exact) >= exactLimit && page == exact) sent = stored;
    }
}

// A kind name as the page could send it, or "unknown" for any other text: outside text never reaches the log.
std::string messageTypeForLog(std::string_view type) {
    return isIncomingMessageTypeName(type) ? std::string(type) : "unknown";
}

std::shared_ptr<Action> findIn(const Macro& macro, const Uuid& id) {
    for (auto& step : macro.allActions())
        if (step->id() == id) return step;
    return nullptr;
}

} // namespace

std::shared_ptr<MacroDetailWebViewViewController>
MacroDetailWebViewViewController::make(MacroDetailWebViewServices services, std::shared_ptr<Macro> macro,
                                       bool isHUDViewMode, MacroDetailWebViewCallbacks callbacks) {
    auto controller = std::make_shared<MacroDetailWebViewViewController>(std::move(services), std::move(macro),
                                                                         isHUDViewMode, std::move(callbacks));
    controller->observeSteps();
    return controller;
}

MacroDetailWebViewViewController::MacroDetailWebViewViewController(MacroDetailWebViewServices services,
                                                                   std::shared_ptr<Macro> macro, bool isHUDViewMode,
                                                                   MacroDetailWebViewCallbacks callbacks)
    : services_(std::move(services)), macro_(std::move(macro)), isHUDViewMode_(isHUDViewMode),
      callbacks_(std::move(callbacks)) {}

MacroDetailWebViewViewController::~MacroDetailWebViewViewController() { tearDown(); }

void MacroDetailWebViewViewController::update(std::shared_ptr<Macro> macro, bool isHUDViewMode,
                                              MacroDetailWebViewCallbacks callbacks) {
    macro_ = std::move(macro);
    isHUDViewMode_ = isHUDViewMode;
    callbacks_ = std::move(callbacks);
    observeSteps();
    renderActions();
}

void MacroDetailWebViewViewController::setMacro(std::shared_ptr<Macro> macro) {
    macro_ = std::move(macro);
    observeSteps();
    renderActions();
}

void MacroDetailWebViewViewController::observeSteps() {
    if (macro_ && observedMacro_.lock() == macro_) return;
    stepsObserver_.cancel();
    observedMacro_ = macro_;
    if (!macro_) return;
    // The list as it is now is the holder's to render; only later changes are this observer's.
    renderedActions_ = macro_->actions.get();
    std::weak_ptr<MacroDetailWebViewViewController> weak = weak_from_this();
    stepsObserver_ = macro_->actions.publisher().receiveOn(services_.mainQueue).subscribe([weak](const auto&) {
        auto self = weak.lock();
        if (self && self->macro_ && self->macro_->actions.get() != self->renderedActions_) self->renderActions();
    });
}

const std::shared_ptr<platform::WebView>& MacroDetailWebViewViewController::webView() {
    if (!webView_) {
        webView_ = services_.webViews.create();
        viewDidLoad();
    }
    return webView_;
}

platform::ViewNode MacroDetailWebViewViewController::view(std::string nodeId) {
    platform::ViewNode node;
    node.kind = platform::ViewKind::webView;
    node.id = std::move(nodeId);
    node.attrs.frame.maxWidth = platform::Frame::infinity;
    node.attrs.frame.maxHeight = platform::Frame::infinity;
    auto representable = std::make_shared<platform::Representable>();
    std::weak_ptr<MacroDetailWebViewViewController> weak = weak_from_this();
    auto shown = webView();
    representable->make = [shown] { return std::make_unique<platform::WebViewNodeController>(shown); };
    node.representable = std::move(representable);
    return node;
}

void MacroDetailWebViewViewController::viewDidLoad() {
    auto page = services_.bundle.resource(editorPageResource, "html");
    if (!page) return;
    webView_->setTransparentBackground();
    // Through a weak reference: the page may outlive this controller for a moment.
    std::weak_ptr<MacroDetailWebViewViewController> weak = weak_from_this();
    webView_->addScriptMessageHandler(std::string(editorMessageHandlerName), [weak](const platform::ScriptBody& body) {
        if (auto self = weak.lock()) self->handleScriptMessage(body);
    });
    pageRegistered_ = true;
    // One line for each message another document posted, naming its kind and nothing of what it carried.
    webView_->setDroppedMessageHandler([log = &services_.log](const platform::ScriptBody& body) {
        std::string type = "unreadable";
        if (const auto* text = std::get_if<std::string>(&body)) {
            boost::system::error_code error;
            const auto parsed = boost::json::parse(*text, error);
            const auto* kind = !error && parsed.is_object() ? parsed.get_object().if_contains("type") : nullptr;
            if (kind && kind->is_string()) type = messageTypeForLog(kind->get_string());
        }
        log->log("The editor dropped a message from a document other than its page: " + type, true);
    });
    webView_->loadFile(*page, page->parent_path());
    if (services_.iconAvailable)
        subscriberStorage_.push_back(services_.iconAvailable->subscribe([weak](const std::string& key) {
            auto self = weak.lock();
            if (!self) return;
            const auto awaited = self->awaitedIcons_.find(key);
            if (awaited != self->awaitedIcons_.end()) self->cacheAppScopeIconImage(std::string(awaited->second), key);
        }));
    subscriberStorage_.push_back(
        services_.store.editActionSubject.receiveOn(services_.mainQueue).subscribe([weak](const Uuid& id) {
            if (auto self = weak.lock()) self->enterActionEditMode(id);
        }));
}

void MacroDetailWebViewViewController::tearDown() {
    for (auto& subscription : subscriberStorage_) subscription.cancel();
    subscriberStorage_.clear();
    stepsObserver_.cancel();
    observedMacro_.reset();
    if (webView_ && pageRegistered_) webView_->removeScriptMessageHandler(editorMessageHandlerName);
    pageRegistered_ = false;
    if (monitoredActionID_) keystrokeMonitoringStopped(*monitoredActionID_);
    if (popover_) popover_->close();
    popover_.reset();
}

// --- Transport -------------------------------------------------------------------------------------------------

void MacroDetailWebViewViewController::sendMessage(const std::string& text) {
    webView()->evaluateJavaScript(onMessageFromAppCall(text));
}

std::string MacroDetailWebViewViewController::renderMessageText() const {
    RenderActionsMessage message{macro_->id(), macro_->actions.get(), isHUDViewMode_};
    const auto& macros = services_.store.macros.get();
    return renderWriter_.text(message, {services_.clock, services_.locale, macros});
}

void MacroDetailWebViewViewController::renderActions() {
    if (!macro_) return;
    renderedActions_ = macro_->actions.get();
    sendMessage(renderMessageText());
}

void MacroDetailWebViewViewController::enterActionEditMode(const Uuid& actionID) {
    sendMessage(messageText(EnterActionEditModeMessage{actionID}.toJson()));
}

void MacroDetailWebViewViewController::handleScriptMessage(const platform::ScriptBody& body) {
    const auto* text = std::get_if<std::string>(&body);
    if (!text) return;
    boost::system::error_code error;
    auto parsed = boost::json::parse(*text, error);
    if (error) return;
    auto* update = parsed.is_object() ? parsed.get_object().if_contains("type") : nullptr;
    const bool isUpdate = update && update->is_string() && update->get_string() == "updateAction";
    if (isUpdate) restoreUnchangedNumbers(parsed);
    auto envelope = TypedIncomingMacroDetailWebViewMessage::decode(parsed, services_.registry);
    if (!envelope && isUpdate) {
        // The page already shows the edit: it must hear that the step is as it was, and the user's edit is
        // not dropped without a trace.
        services_.log.log("The editor's update of a step was refused: the step does not read", true);
        renderActions();
        return;
    }
    if (!envelope || !envelope->body) return;
    handleMessage(*envelope->body);
}

void MacroDetailWebViewViewController::restoreUnchangedNumbers(boost::json::value& message) const {
    auto* body = message.get_object().if_contains("body");
    auto* codable = body && body->is_object() ? body->get_object().if_contains("codableAction") : nullptr;
    auto* step = codable && codable->is_object() ? codable->get_object().if_contains("action") : nullptr;
    auto* id = step && step->is_object() ? step->get_object().if_contains("id") : nullptr;
    if (!id || !id->is_string()) return;
    auto parsedID = Uuid::parse(id->get_string());
    auto stored = parsedID ? findAction(*parsedID) : nullptr;
    if (!stored) return;
    restoreExactIntegers(*codable, boost::json::value(CodableAction(stored).toJson()));
}

void MacroDetailWebViewViewController::handleMessage(const IncomingMacroDetailWebViewMessage& body) {
    auto& menus = services_.menus;
    std::visit(
        Overloaded{
            [&](const AppLoadedMessage&) {
                // A reload: a capture the old page started has no one to report to.
                if (monitoredActionID_) keystrokeMonitoringStopped(*monitoredActionID_);
                renderActions();
            },
            [&](const UpdateActionMessage& m) {
                if (!findAction(m.codableAction.action->id())) return;
                applyActionUpdate(m.codableAction.action, m.undoActionName, m.undoGroupID);
            },
            [&](const FetchAppScopeIconImageMessage& m) { cacheAppScopeIconImage(m.scopeType, m.identifier); },
            [&](const SelectPreviousMacroMessage&) {
                services_.commands.send(KeyboardShortcutAction(command::SelectPreviousMacro{}));
            },
            [&](const SelectNextMacroMessage&) { services_.commands.send(KeyboardShortcutAction(command::SelectNextMacro{})); },
            [&](const ShowActionContextMenuMessage& m) {
                auto step = findAction(m.actionID);
                if (!step || !menus.showActionContextMenu) return;
                menus.showActionContextMenu(*this, {step}, false, m.point);
            },
            [&](const ShowGroupContextMenuMessage& m) {
                std::vector<std::shared_ptr<Action>> steps;
                for (const auto& id : m.actionIDs)
                    if (auto step = findAction(id)) steps.push_back(std::move(step));
                if (menus.showActionContextMenu) menus.showActionContextMenu(*this, std::move(steps), true, m.point);
            },
            [&](const ShowAppScopePickerContextMenuMessage& m) {
                if (menus.showAppScopePickerMenu) menus.showAppScopePickerMenu(*this, m.actionIDs, m.point);
            },
            [&](const ShowActionSpecificContextMenuMessage& m) {
                if (menus.showActionSpecificMenu) menus.showActionSpecificMenu(*this, m);
            },
            [&](const BeginMonitoringKeystrokesMessage& m) { beginMonitoringKeystrokes(m.actionID); },
            [&](const ConvertTypedTextActionToKeystrokeMessage& m) {
                if (callbacks_.onConvertTypedTextActionToKeystroke) callbacks_.onConvertTypedTextActionToKeystroke(m.actionID);
                renderActions();
            },
            [&](const ShowInsertDateActionPopoverMessage& m) { showInsertDateActionPopover(m); },
            [&](const CompileAppleScriptActionMessage& m) { compileAppleScriptAction(m.actionID); },
        },
        body);
}

std::shared_ptr<Action> MacroDetailWebViewViewController::findAction(const Uuid& id) const {
    return macro_ ? findIn(*macro_, id) : nullptr;
}

// --- Step update with undo -------------------------------------------------------------------------------------

void MacroDetailWebViewViewController::applyActionUpdate(std::shared_ptr<Action> updated,
                                                         std::optional<std::string> undoActionName,
                                                         std::optional<std::string> undoGroupID) {
    applyUpdate(weak_from_this(), services_.undoManager, services_.store, macro_, std::move(updated),
                std::move(undoActionName), std::move(undoGroupID));
}

void MacroDetailWebViewViewController::applyUpdate(const std::weak_ptr<MacroDetailWebViewViewController>& controller,
                                                   UndoManager& undoManager, Store& store,
                                                   const std::shared_ptr<Macro>& macro, std::shared_ptr<Action> updated,
                                                   std::optional<std::string> undoActionName,
                                                   std::optional<std::string> undoGroupID) {
    if (!macro) return;
    // Found by id, not by position: by the time an undo runs the list may have changed under it.
    auto replaced = findIn(*macro, updated->id());
    if (!replaced) return;
    if (undoActionName) {
        undoManager.registerUndo(
            macro, undoGroupID,
            [controller, undo = &undoManager, saver = &store, replaced, undoActionName, undoGroupID](Macro& target) {
                applyUpdate(controller, *undo, *saver, target.shared_from_this(), replaced, undoActionName, undoGroupID);
            });
        undoManager.setActionName(*undoActionName);
    }
    macro->replaceAction(updated->id(), updated);
    store.save();
    if (auto self = controller.lock()) self->renderActions();
}

// --- Scope icons -----------------------------------------------------------------------------------------------

void MacroDetailWebViewViewController::cacheAppScopeIconImage(const std::string& scopeType,
                                                              const std::string& identifier) {
    std::optional<platform::Bytes> png;
    if (scopeType == "app" && services_.cachedAppIconPNG) png = services_.cachedAppIconPNG(identifier);
    else if (scopeType == "website" && services_.cachedFaviconPNG) png = services_.cachedFaviconPNG(identifier);
    if (!png || png->empty()) {
        if (scopeType == "app" || scopeType == "website") awaitedIcons_[identifier] = scopeType;
        return;
    }
    awaitedIcons_.erase(identifier);
    CacheAppScopeIconImageMessage message{scopeType, identifier,
                                          "data:image/png;base64," + base64(*png)};
    sendMessage(messageText(message.toJson()));
}

// --- Keystroke capture -----------------------------------------------------------------------------------------

void MacroDetailWebViewViewController::beginMonitoringKeystrokes(const Uuid& actionID) {
    std::weak_ptr<MacroDetailWebViewViewController> weak = weak_from_this();
    // Installing ends the capture before it, which may be this controller's own (and then clears the fields).
    auto remover = services_.systemEvents.setExclusiveCallback([weak, actionID](const ExclusiveCallbackMessage& m) {
        auto self = weak.lock();
        return self ? self->reportUpdatedKeystroke(m, actionID) : EventConsumptionStatus::unconsumed;
    });
    removeExclusiveCallback_ = std::move(remover);
    monitoredActionID_ = actionID;
}

EventConsumptionStatus MacroDetailWebViewViewController::reportUpdatedKeystroke(const ExclusiveCallbackMessage& message,
                                                                               const Uuid& actionID) {
    if (std::holds_alternative<ListenerTerminated>(message)) {
        keystrokeMonitoringStopped(actionID);
        return EventConsumptionStatus::unconsumed;
    }
    const auto& event = std::get<std::shared_ptr<SystemEvent>>(message);
    auto report = [&](std::optional<KeyboardKey> key, ModifierSet modifiers) {
        ReportUpdatedKeystrokeMessage r{key, std::move(modifiers)};
        sendMessage(messageText(r.toJson()));
    };
    if (auto* key = dynamic_cast<const KeystrokeSystemEvent*>(event.get())) {
        if (key->eventType != platform::EventType::keyDown) return EventConsumptionStatus::unconsumed;
        report(key->key, currentModifiers_);
        keystrokeMonitoringStopped(actionID);
        return EventConsumptionStatus::consumed;
    }
    if (dynamic_cast<const PasteSystemEvent*>(event.get())) {
        report(KeyboardKey::v, {Modifier::command});
        keystrokeMonitoringStopped(actionID);
        return EventConsumptionStatus::consumed;
    }
    if (auto* modifiers = dynamic_cast<const ModifiersChangedSystemEvent*>(event.get())) {
        currentModifiers_ = modifiers->activeModifiers;
        report(std::nullopt, currentModifiers_);
        return EventConsumptionStatus::unconsumed;
    }
    return EventConsumptionStatus::unconsumed;
}

void MacroDetailWebViewViewController::keystrokeMonitoringStopped(const Uuid& actionID) {
    sendMessage(messageText(KeystrokeMonitoringStoppedMessage{actionID}.toJson()));
    currentModifiers_.clear();
    monitoredActionID_.reset();
    if (auto remover = std::exchange(removeExclusiveCallback_, nullptr)) remover();
}

// --- Insert-date popover ---------------------------------------------------------------------------------------

void MacroDetailWebViewViewController::showInsertDateActionPopover(const ShowInsertDateActionPopoverMessage& request) {
    auto step = std::dynamic_pointer_cast<InsertDateAction>(findAction(request.actionID));
    if (!step || !services_.menus.makeDateFormatEditor) return;
    std::weak_ptr<MacroDetailWebViewViewController> weak = weak_from_this();
    Uuid id = request.actionID;
    auto editor = services_.menus.makeDateFormatEditor(step->dateFormat(), [weak, id](DateFormat format) {
        if (auto self = weak.lock()) self->changeDateFormat(id, std::move(format));
    });
    if (!editor) return;
    dateFormatTokensEditorViewController_ = editor;
    platform::PopoverSpec spec{Size{364, 140}, true, true, editor->content()};
    Rect anchor{Point{request.point.x - 1, request.point.y - 1}, Size{2, 2}};
    popover_ = services_.panels.showPopover(std::move(spec), anchor, viewRef_, platform::RectEdge::minY);
}

void MacroDetailWebViewViewController::changeDateFormat(const Uuid& actionID, DateFormat format) {
    auto step = std::dynamic_pointer_cast<InsertDateAction>(findAction(actionID));
    if (!step) return;
    DateFormat old = step->dateFormat();
    std::weak_ptr<MacroDetailWebViewViewController> weak = weak_from_this();
    Store& store = services_.store;
    // No coalescing key: each change is an undo step of its own, and closes a group the page's edits opened.
    services_.undoManager.registerUndo(store, std::nullopt,
                                       [weak, macro = macro_, actionID, old](Store& target) {
                                           restoreDateFormat(weak, target, macro, actionID, old);
                                       });
    services_.undoManager.setActionName(localized("Change date format", "Undo action name"));
    if (services_.logEvent)
        services_.logEvent("editAction", {{"actionType", "insertDate"}, {"operation", "change date format"}});
    step->setDateFormat(std::move(format));
    store.save();
    renderActions();
}

void MacroDetailWebViewViewController::restoreDateFormat(const std::weak_ptr<MacroDetailWebViewViewController>& controller,
                                                         Store& store, const std::shared_ptr<Macro>& macro,
                                                         const Uuid& actionID, DateFormat format) {
    auto step = macro ? std::dynamic_pointer_cast<InsertDateAction>(findIn(*macro, actionID)) : nullptr;
    if (!step) return;
    step->setDateFormat(format);
    store.save();
    if (auto self = controller.lock()) {
        if (self->dateFormatTokensEditorViewController_) self->dateFormatTokensEditorViewController_->setDateFormat(format);
        self->renderActions();
    }
}

// --- AppleScript check -----------------------------------------------------------------------------------------

void MacroDetailWebViewViewController::compileAppleScriptAction(const Uuid& actionID) {
    auto step = std::dynamic_pointer_cast<ExecuteAppleScriptAction>(findAction(actionID));
    if (!step) return;
    auto& scripts = services_.appleScripts;
    auto script = scripts.create(step->scriptText());
    if (!script) return;
    auto compiled = scripts.compile(*script);
    ReportAppleScriptCompilationResults report{actionID, std::nullopt, std::nullopt, std::nullopt};
    if (compiled) {
        // The source as one escaped run when the script system gives no formatted source of its own.
        report.richTextHTML = compiled->richSourceHtml ? *compiled->richSourceHtml : htmlDocument(step->scriptText());
    } else {
        if (!compiled.error().briefMessage) return;
        report.errorMessage = compiled.error().briefMessage;
        report.errorRange = compiled.error().range;
    }
    sendMessage(messageText(report.toJson()));
}

} // namespace quillory
