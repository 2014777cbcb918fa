#pragma once

#include "core/Subject.h"
#include "platform/Windows.h"
#include "platform/sim/DesktopModel.h"
#include "platform/sim/SimWindow.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quillory::sim {

// The program's own windows on the simulated desktop: windows of its own sim app (the app with the bundle's
// identifier, installed when the first window is made). The program's key window is the one that last took the
// keyboard; it is key while the program is the frontmost app. Keys the program receives go through its key window's
// event path, mouse presses through the path of the window they land in.
class SimWindows final : public platform::Windows {
public:
    // `ownApp` gives the index of the program's own app in the model, installing it when needed.
    SimWindows(DesktopModel& model, std::function<std::size_t()> ownApp);
    ~SimWindows() override;

    std::shared_ptr<platform::Window> create(platform::WindowSpec spec) override;
    std::vector<std::shared_ptr<platform::Window>> all() const override;

    // The program's window of that number, as tests read it; none when it is not one of the program's.
    std::shared_ptr<SimWindow> window(std::int64_t number) const;
    std::shared_ptr<SimWindow> keyWindow() const;

    // From the desktop: the user closes a window (true when it was one of the program's), and an input event that
    // reached the program, with the number of the window a mouse event landed in.
    bool closeByUser(std::int64_t number);
    bool isProgram(std::size_t appIndex) const { return app_ == appIndex; }
    void deliver(const platform::LocalEvent& event, std::optional<std::int64_t> window);

private:
    friend class SimWindow;
    std::size_t app();
    bool programIsActive() const;
    void makeKey(SimWindow* window);

    DesktopModel& model_;
    std::function<std::size_t()> ownApp_;
    std::optional<std::size_t> app_;
    std::vector<std::weak_ptr<SimWindow>> windows_;
    SimWindow* key_ = nullptr;
    bool active_ = false;
    Subscription activations_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace quillory::sim
