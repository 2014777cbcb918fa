#pragma once

#include "core/Uuid.h"
#include "model/AccessibilityApp.h"
#include "model/Action.h"
#include "model/DateFormat.h"
#include "model/ExtensionSupportedBrowser.h"
#include "model/NewActionType.h"

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quillory {

// The concrete step kinds live above the model. The macro edits that build steps of a given kind, or read a
// kind's own fields, reach them through this interface; the action kinds implement it.
//
// Undo handlers keep a reference to the factory, so it must live as long as the undo history.
//
// Every builder returns a new step (fresh id, launch flag off) or null when the given step is of a kind the
// operation leaves alone.
class StepFactory {
public:
    virtual ~StepFactory() = default;

    // A hand-added step with the editor's defaults, the given wait time and application.
    virtual std::shared_ptr<Action> newAction(NewActionType type, std::uint64_t waitTime,
                                              std::optional<AccessibilityApp> app) const = 0;

    // A typed text as a press of the space bar with no modifiers.
    virtual std::shared_ptr<Action> pressSpace(const Action& typedText) const = 0;
    // A typed text as a paste of the text it types.
    virtual std::shared_ptr<Action> pasteText(const Action& typedText) const = 0;
    // A browser click as a click at its point of the browser window, aimed at the given browser's application,
    // or at the step's own browser's when none is given.
    virtual std::shared_ptr<Action> pointClick(const Action& browserClick,
                                               std::optional<ExtensionSupportedBrowser> browser) const = 0;
    // Browser typed text and browser keystrokes as their system kinds, aimed at the browser's application.
    virtual std::shared_ptr<Action> systemAction(const Action& browserStep, ExtensionSupportedBrowser browser) const = 0;
    // Key, text, wait and paste steps aimed at another application (none: the active one); the old application
    // becomes the previously selected one, except for pastes.
    virtual std::shared_ptr<Action> retargeted(const Action& step, std::optional<AccessibilityApp> app) const = 0;

    // A typed text of the same kind as `source` typing `text`, with the source's application (system kind) or
    // browser, page and element (browser kind).
    virtual std::shared_ptr<Action> typedTextLike(const Action& source, std::string text,
                                                  std::uint64_t waitTime) const = 0;
    virtual std::shared_ptr<Action> insertDate(DateFormat format, std::uint64_t waitTime,
                                               std::optional<AccessibilityApp> app,
                                               std::optional<AccessibilityApp> previouslySelectedApp) const = 0;

    // A system click's way of finding its target, as a value only `setClickTargetStrategy` reads; none for other
    // kinds.
    virtual std::optional<std::any> clickTargetStrategy(const Action& systemClick) const = 0;
    virtual void setClickTargetStrategy(Action& systemClick, const std::any& strategy) const = 0;
    // The strategy's case name ("element", "windowRelative", …); none for other kinds.
    virtual std::optional<std::string> clickTargetStrategyName(const Action& systemClick) const = 0;
    // Switches a system click to its window-relative point.
    virtual void makeWindowRelative(Action& systemClick) const = 0;

    // Sets how a browser click's element is identified, by the type string of a case without payload
    // ("parentStructure", …). False, and nothing changes, for other kinds and other names.
    virtual bool setNodeIdentificationStrategy(Action& browserClick, std::string_view typeString) const = 0;

    // The host of a new-tab step's address, as the address gives it; none for other kinds and hostless addresses.
    virtual std::optional<std::string> newTabNavigationHost(const Action& step) const = 0;
};

} // namespace quillory
