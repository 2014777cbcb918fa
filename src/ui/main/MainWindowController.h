#pragma once

#include "platform/Window.h"

#include <memory>

namespace quillory {

class Macro;

// What the main window's views ask of the window that holds them: its normal form and the floating recording bar.
// The application shell's window controller is the one implementation; a command-line run has none.
class MainWindowController {
public:
    virtual ~MainWindowController() = default;
    virtual void show() = 0;
    virtual void enterCompactMode(double width, double height) = 0;
    // Grows the bar when the macro's steps no longer fit.
    virtual void expandCompactWindow(const Macro& macro) = 0;
    virtual void exitCompactMode() = 0;
    // None until the window exists.
    virtual std::shared_ptr<platform::Window> window() const = 0;
};

} // namespace quillory
