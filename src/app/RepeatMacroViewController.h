#pragma once

#include "core/Subject.h"
#include "input/KeyboardShortcutAction.h"
#include "platform/AppHost.h"
#include "platform/InputState.h"
#include "platform/KeyboardLayout.h"
#include "platform/UserDefaults.h"
#include "platform/ViewTree.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quillory {

class Macro;
class Store;

// What the repeat prompt is about: a given macro, or whichever macro was recorded last when the user confirms.
struct RepeatMacroLabelMacro {
    std::shared_ptr<Macro> macro;
};
struct RepeatMacroLabelLastRecorded {};
using RepeatMacroWindowLabelType = std::variant<RepeatMacroLabelMacro, RepeatMacroLabelLastRecorded>;

inline constexpr std::string_view lastUsedRepeatMacroCountKey = "lastUsedRepeatMacroCount";

// The prompt's content: "Repeat <macro>" over a count field and "times". It never runs anything: Return sends
// `repeatMacro` on the command bus. Main queue only.
class RepeatMacroViewController {
public:
    struct Services {
        Store& store;
        platform::UserDefaults& defaults;
        platform::InputState& input;
        platform::KeyboardLayout& layout;
        platform::AppHost& appHost;
        const Subject<KeyboardShortcutAction>& commands;
    };

    explicit RepeatMacroViewController(Services services);

    // Fills the labels and the count for the current label type, and focuses the count field.
    void setUpViews();
    void updateForText();
    // Every key-down of the program's windows passes through; none swallows it.
    std::optional<platform::LocalEvent> handleKeyDown(const platform::LocalEvent& event);
    // The field's edit: taken when the formatter accepts it, else the field keeps its text.
    void edit(const std::string& proposed);

    platform::ViewNode render();

    // True for empty text or a base-10 signed 64-bit integer with an optional sign.
    static bool isPartialStringValid(std::string_view text);

    RepeatMacroWindowLabelType labelType = RepeatMacroLabelLastRecorded{};
    const std::string& text() const { return text_; }
    const std::string& timesText() const { return timesText_; }
    double numberFieldWidth() const { return numberFieldWidth_; }

    // Asked for by the view: the window's visibility and closing belong to the window controller.
    std::function<bool()> isShown = [] { return false; };
    std::function<void()> close = [] {};
    std::function<void()> changed = [] {};

private:
    void replaceText(std::string text);

    Services services_;
    std::string subject_;
    std::string text_;
    std::string timesText_ = "times";
    double numberFieldWidth_ = 30;
    bool focusField_ = false;
};

} // namespace quillory
