#include "actions/InputAndControlActionKinds.h"

#include "actions/ActivateAppAction.h"
#include "actions/ExecuteQuilloryMacroAction.h"
#include "actions/InsertDateAction.h"
#include "actions/SystemKeystrokeAction.h"
#include "actions/BrowserKeystrokeAction.h"
#include "actions/NewTabNavigationAction.h"
#include "actions/WaitForPageLoadsAction.h"
#include "actions/PasteAction.h"
#include "actions/ExecuteAppleScriptAction.h"
#include "actions/ExecuteAppleShortcutAction.h"
#include "actions/TypedTextAction.h"
#include "actions/BrowserTypedTextAction.h"
#include "actions/ManualWaitAction.h"
#include "actions/CyborgWaitAction.h"

namespace quillory {
namespace {

// Wraps a kind's own reader, which gives its class, as a registry reader, which gives a step.
template <class Read> void add(ActionRegistry& registry, ActionType type, Read read) {
    registry.registerReader(type, [read](const boost::json::object& object, const ActionRegistry&)
                                      -> std::expected<std::shared_ptr<Action>, json::JsonError> {
        auto step = read(object);
        if (!step) return std::unexpected(step.error());
        return std::shared_ptr<Action>(std::move(*step));
    });
}

template <class Kind> void add(ActionRegistry& registry, ActionType type) {
    add(registry, type, [](const boost::json::object& object) { return Kind::fromJson(object); });
}

} // namespace

void registerInputAndControlActionKinds(ActionRegistry& registry, std::shared_ptr<FixtureCounter> fixtures) {
    add<SystemKeystrokeAction>(registry, ActionType::systemKeystroke);
    add<BrowserKeystrokeAction>(registry, ActionType::browserKeystroke);
    add<TypedTextAction>(registry, ActionType::typedText);
    add(registry, ActionType::browserTypedText,
        [fixtures](const boost::json::object& object) { return BrowserTypedTextAction::fromJson(object, fixtures); });
    add<PasteAction>(registry, ActionType::paste);
    add<ActivateAppAction>(registry, ActionType::activateApp);
    add<NewTabNavigationAction>(registry, ActionType::newTabNavigation);
    add<WaitForPageLoadsAction>(registry, ActionType::waitForPageLoads);
    add<ExecuteQuilloryMacroAction>(registry, ActionType::executeQuilloryMacro);
    add<InsertDateAction>(registry, ActionType::insertDate);
    add<ManualWaitAction>(registry, ActionType::manualWait);
    add<CyborgWaitAction>(registry, ActionType::cyborgWait);
    add<ExecuteAppleScriptAction>(registry, ActionType::executeAppleScript);
    add<ExecuteAppleShortcutAction>(registry, ActionType::executeAppleShortcut);
}

} // namespace quillory
