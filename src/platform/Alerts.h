#pragma once

#include "platform/UiTypes.h"
#include "platform/Window.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillory::platform {

enum class AlertStyle { warning, informational, critical };

// A pop-up button (not pull-down) shown as the alert's accessory view.
struct PopUpSpec {
    std::vector<std::string> items;
    int selectedIndex = 0;
    double width = 250, height = 50;
    friend bool operator==(const PopUpSpec&, const PopUpSpec&) = default;
};

struct AlertSpec {
    std::string messageText, informativeText;
    std::vector<std::string> buttons; // in order; the first answers 1000
    AlertStyle style = AlertStyle::warning;
    std::optional<std::string> checkboxTitle;
    std::optional<PopUpSpec> popUp;
    friend bool operator==(const AlertSpec&, const AlertSpec&) = default;
};

inline constexpr int firstButtonResponse = 1000;

struct AlertAnswer {
    int response = firstButtonResponse; // 1000 + the button's index
    CheckState checkbox = CheckState::off;
    int popUpIndex = -1;                // the pop-up's selected item; -1 without one
};

// Alerts, as sheets on one of the program's windows or as modal dialogs. Main queue only; answers arrive there.
class Alerts {
public:
    virtual ~Alerts() = default;
    // `done` runs once, when the user answers.
    virtual void beginSheet(Window& window, AlertSpec spec, std::function<void(AlertAnswer)> done) = 0;
    // Closes the window's open sheet without an answer: its `done` never runs. Nothing happens without one.
    virtual void endSheet(Window& window) = 0;
    virtual AlertAnswer runModal(AlertSpec spec) = 0;
};

} // namespace quillory::platform
