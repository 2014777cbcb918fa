#pragma once

#include "core/ChangeStamp.h"
#include "core/Json.h"
#include "core/Uuid.h"
#include "model/AccessibilityApp.h"
#include "model/ActionType.h"
#include "model/AppScope.h"
#include "model/ExtensionSupportedBrowser.h"
#include "model/KeyboardKey.h"
#include "model/Modifier.h"

#include <boost/json/object.hpp>
#include <boost/url/url.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class ObservableObject;

// One step of a macro. Steps are reference objects shared by the macro, the editor and the runner, so they
// are always held by std::shared_ptr; a holder finds a step again by its `id`.
class Action {
public:
    virtual ~Action() = default;

    // The tag of the step's class; it decides the stored form's "actionType".
    virtual ActionType actionType() const = 0;
    // Text form for logs only.
    virtual std::string description() const = 0;
    // The step's own object, without its tag (the tagged form is CodableAction's).
    virtual boost::json::object toJson() const = 0;
    virtual const Uuid& id() const = 0;
    // Milliseconds.
    virtual std::uint64_t waitTime() const = 0;
    virtual std::string title() const = 0;
    virtual std::optional<AccessibilityApp> app() const = 0;
    virtual std::optional<AccessibilityApp> previouslySelectedApp() const = 0;
    virtual void setPreviouslySelectedApp(std::optional<AccessibilityApp> application) = 0;
    virtual bool shouldAutomaticallyLaunchApp() const = 0;
    virtual void setShouldAutomaticallyLaunchApp(bool value) = 0;
    // Computed on every request.
    virtual AppScope scope() const = 0;
    // A new step of the same class with a fresh id and the launch flag off.
    virtual std::shared_ptr<Action> copy() const = 0;
    // The step's change signal; null for the kinds that are not observable.
    virtual ObservableObject* observable() { return nullptr; }

    // The steps stored inside this one, if it holds any.
    virtual const std::vector<std::shared_ptr<Action>>* nestedSteps() const { return nullptr; }

    // Drawn afresh by every change of what the step stores, through its setters or its published fields: the
    // store keeps a step's stored form until this moves.
    std::uint64_t changeStamp() const;
    // For a change the step's own setters do not make (a part of it changed in place).
    void noteChange() { changeStamp_ = nextChangeStamp(); }

private:
    std::uint64_t changeStamp_ = nextChangeStamp();
};

// Appends the change stamp of each step and, after it, those of the steps it holds: a nested step changes without
// its holder's stamp moving. A missing step counts as 0.
void appendChangeStamps(const std::vector<std::shared_ptr<Action>>& steps, std::vector<std::uint64_t>& out);

class ModifiableAction : public virtual Action {
public:
    virtual ModifierSet activeModifiers() const = 0;
    virtual ModifierSet heldModifiers() const = 0;
    virtual void setHeldModifiers(ModifierSet modifiers) = 0;
};

class ClickAction : public virtual ModifiableAction {
public:
    // 1 single, 2 double, 3 triple click; n that many clicks.
    virtual std::int64_t clickNumberState() const = 0;
    // 0 left, 1 right, 2 centre, higher numbers other buttons.
    virtual std::uint32_t buttonNumber() const = 0;
};

// A step that holds steps repeated over the items of a list, with the counts of items the repetition skips.
// Both list clicks hold them; only the system click is also an IterableAction, whose nested steps belong to the
// flattened step list.
class NestedActionsHolder : public virtual Action {
public:
    virtual std::optional<std::vector<std::shared_ptr<Action>>> nestedActions() const = 0;
    virtual void setNestedActions(std::optional<std::vector<std::shared_ptr<Action>>> actions) = 0;
    virtual std::int64_t numPrefixItemsToSkip() const = 0;
    virtual void setNumPrefixItemsToSkip(std::int64_t count) = 0;
    virtual std::int64_t numSuffixItemsToSkip() const = 0;
    virtual void setNumSuffixItemsToSkip(std::int64_t count) = 0;
};

// A step repeated over the items of a list.
class IterableAction : public virtual NestedActionsHolder {
public:
    virtual std::optional<std::vector<std::string>> siblingValues() const = 0;
};

class BrowserAction : public virtual Action {
public:
    virtual ExtensionSupportedBrowser originatingBrowser() const = 0;
};

class TabSpecificBrowserAction : public virtual BrowserAction {
public:
    virtual boost::urls::url tabURL() const = 0;
    virtual std::optional<boost::urls::url> favIconURL() const = 0;
};

class KeystrokeAction : public virtual Action {
public:
    virtual KeyboardKey key() const = 0;
    virtual void setKey(KeyboardKey key) = 0;
    virtual ModifierSet activeModifiers() const = 0;
    virtual void setActiveModifiers(ModifierSet modifiers) = 0;
};

// A step that types a text in which a date may be recognised.
class DateFormattableAction : public virtual Action {
public:
    virtual std::string text() const = 0;
};

// --- Scope rules shared by the kinds ---------------------------------------------------------------

// `app` set: that application's scope; otherwise global.
AppScope appRuleScope(const std::optional<AccessibilityApp>& app);
// The scope of the browser's own application.
AppScope browserRuleScope(ExtensionSupportedBrowser browser);
// The website of the tab's host without a leading "www."; the browser rule when the address has no host.
AppScope tabRuleScope(const boost::urls::url_view& tabURL, ExtensionSupportedBrowser browser);
// Always the Dock.
AppScope dockRuleScope();
// ("Dock", "com.apple.dock").
const AccessibilityApp& dockApplication();

// "[\n  " + the steps' descriptions joined by ",\n  " + "\n]".
std::string actionsDescription(const std::vector<std::shared_ptr<Action>>& actions);

} // namespace quillory
