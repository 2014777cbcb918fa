#pragma once

#include "platform/Screens.h"
#include "platform/WindowList.h"
#include "platform/InputState.h"
#include "platform/sim/DesktopModel.h"

#include <vector>

namespace quillory::sim {

// Screens in the bottom-left form the system reports, from the model's top-left screens.
class SimScreens final : public platform::Screens {
public:
    explicit SimScreens(DesktopModel& model) : model_(model) {}
    std::vector<platform::ScreenInfo> screens() const override;

    // Tests give screens top-left, as fixtures do; the first is the primary screen.
    void setScreens(std::vector<SimScreen> screens);
    void addScreen(SimScreen screen);
    void removeScreen(std::size_t index);

    // One 1440×900 screen with a 25-point menu bar.
    static SimScreen defaultScreen();

private:
    DesktopModel& model_;
};

// The on-screen windows, derived from the desktop's windows in z-order.
class SimWindowList final : public platform::WindowList {
public:
    explicit SimWindowList(DesktopModel& model) : model_(model) {}
    std::optional<std::vector<platform::WindowInfo>> onScreenWindows() const override;
    void failWindowList(bool unreadable = true) { unreadable_ = unreadable; }

private:
    DesktopModel& model_;
    bool unreadable_ = false;
};

class SimInputState final : public platform::InputState {
public:
    explicit SimInputState(DesktopModel& model) : model_(model) {}
    std::uint64_t currentModifierFlags() const override;
    Point mouseLocation() const override;

private:
    DesktopModel& model_;
};

} // namespace quillory::sim
