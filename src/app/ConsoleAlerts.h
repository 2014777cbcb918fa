#pragma once

#include "core/Queue.h"
#include "platform/Alerts.h"
#include "platform/Window.h"
#include "platform/sim/SimWindows.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quillory {

// The program's only window until it has real ones, what carries the runner's sheets: a window on no desktop,
// number 1.
using ConsoleWindow = sim::SimWindow;

// Alerts for a program without windows: each is written to the console, and answered with its last button (the
// prompt's "Stop Macro", a notice's "OK") on a later main-queue turn, as a user who cannot be asked would.
class ConsoleAlerts final : public platform::Alerts {
public:
    ConsoleAlerts(Queue& mainQueue, std::function<void(std::string_view)> console)
        : main_(mainQueue), console_(std::move(console)) {}

    void beginSheet(platform::Window& window, platform::AlertSpec spec,
                    std::function<void(platform::AlertAnswer)> done) override;
    void endSheet(platform::Window&) override { ++*generation_; }
    platform::AlertAnswer runModal(platform::AlertSpec spec) override;

private:
    static platform::AlertAnswer lastButton(const platform::AlertSpec& spec);
    void show(const platform::AlertSpec& spec);

    Queue& main_;
    std::function<void(std::string_view)> console_;
    // An answer still queued when its sheet was taken away, or the alerts are gone, is dropped.
    std::shared_ptr<std::uint64_t> generation_ = std::make_shared<std::uint64_t>(0);
};

} // namespace quillory
