#pragma once

#include "model/ShortcutElement.h"
#include "ui/editor/MacroDetailWebViewViewController.h"

#include <functional>
#include <memory>
#include <vector>

namespace quillory {

namespace platform {
class Alerts;
class DateDetector;
class Menus;
class Window;
} // namespace platform

class MacroSaver;
class StepFactory;

struct NativeEditorMenuServices {
    platform::Menus& menus;
    platform::Alerts& alerts;
    platform::DateDetector& dates;
    const LocaleSettings& locale;
    const StepFactory& steps;
    UndoManager& undoManager;
    MacroSaver& saver;
    // The store's macros, and the one selected (the macro a run-another-macro choice is checked against).
    std::function<std::vector<std::shared_ptr<Macro>>()> macros;
    std::function<std::shared_ptr<Macro>()> selectedMacro;
    // None while the main window does not exist.
    std::function<std::shared_ptr<platform::Window>()> mainWindow;
    // Whether the Shortcuts tool is present, asked each time a step's menu is built.
    std::function<bool()> hasShortcutsTool;
    // The user's shortcuts; none when there is no list.
    std::function<std::optional<std::vector<ShortcutElement>>()> listShortcuts = {};
};

// The editor's requests for a step's "Options" menu, the app-scope picker and a step's own menu, answered with the
// native menus popped up at the page's point in the editor's view. Each choice edits through the controller's
// callbacks or the step itself and re-renders the page. The date-format popover is not among them.
MacroDetailWebViewMenus nativeEditorMenus(NativeEditorMenuServices services);

// The insert-date popover's editor: the token editor drawn in a view of its own, the popover's content.
std::function<std::shared_ptr<DateFormatTokensEditor>(DateFormat, std::function<void(DateFormat)>)>
dateFormatTokensEditors(Queue& mainQueue, const Clock& clock, const LocaleSettings& locale);

} // namespace quillory
