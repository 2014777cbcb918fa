#pragma once

#include "platform/sim/DesktopModel.h"
#include "platform/sim/SimAccessibilityTree.h"
#include "platform/sim/SimElement.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::sim {

struct AppSpec {
    std::string bundleId, name;
    std::optional<platform::Path> bundlePath;
    platform::ActivationPolicy policy = platform::ActivationPolicy::regular;
    bool running = false;
    platform::Pid pid = 0; // 0: one is chosen
    Duration launchDelay{}, activationDelay{};
    std::vector<std::string> bundleFiles;
};

// A handle on one installed app of the desktop.
class SimApp {
public:
    SimApp(DesktopModel& model, std::size_t index) : model_(&model), index_(index) {}

    std::size_t index() const { return index_; }
    const std::string& bundleId() const { return state().bundleId; }
    platform::Pid pid() const { return state().pid; }
    bool isRunning() const { return state().running; }
    bool isHidden() const { return state().hidden; }
    bool isFrontmost() const { return model_->frontmost == index_; }
    platform::AXElement element() const;

    std::vector<AppKeyEvent> keys() const { return state().keys; }
    std::vector<AppClick> clicks() const { return state().clicks; }
    std::vector<std::string> pastedTexts() const { return state().pastedTexts; }
    std::string typedText() const { return state().typedText; }

    // A new window in front of all others.
    SimElement addWindow(std::string title, Rect frame, std::optional<std::int64_t> number = std::nullopt);
    // The app's frontmost open window with that title.
    std::optional<SimElement> window(std::string_view title) const;
    std::vector<std::int64_t> windowNumbers() const;
    // The app's menu bar, made on first use across the top of the primary screen.
    SimElement menuBar();
    // UI that belongs to the app rather than to a window, such as the Dock's item list.
    SimElement addAppLevelElement(std::string role, Rect frame);

    void setRefusesActivation(bool refuses) { state().refusesActivation = refuses; }
    void setLaunchDelay(Duration delay) { state().launchDelay = delay; }
    void setActivationDelay(Duration delay) { state().activationDelay = delay; }

private:
    SimAppState& state() const { return *model_->apps.at(index_); }
    DesktopModel* model_;
    std::size_t index_;
};

} // namespace quillory::sim
