#pragma once

#include "core/ManualRunLoop.h"
#include "platform/AccessibilityTree.h"
#include "platform/EventTapHost.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::sim {

class SimAccessibilityTree;
class SimEventTaps;
class SimKeyboardLayout;
class SimPasteboard;
class SimWorkspace;
class SimWindows;

// What an application received from the keyboard, in order.
struct AppKeyEvent {
    std::uint32_t type = 0; // keyDown, keyUp or flagsChanged
    std::uint16_t keyCode = 0;
    std::uint64_t flags = 0;
    std::string characters; // what the key typed, empty for none
    bool synthetic = false;
    friend bool operator==(const AppKeyEvent&, const AppKeyEvent&) = default;
};

// A mouse button event as the application under the pointer received it.
struct AppClick {
    std::uint32_t type = 0;
    Point location;
    platform::AXElement element; // none when the point held no element of the app
    std::int64_t button = 0, clickState = 1;
    bool synthetic = false;
    friend bool operator==(const AppClick&, const AppClick&) = default;
};

struct SimAppState {
    std::string bundleId, name;
    std::optional<platform::Path> bundlePath;
    platform::ActivationPolicy policy = platform::ActivationPolicy::regular;
    Duration launchDelay{}, activationDelay{};
    std::vector<std::string> bundleFiles;
    platform::Pid preferredPid = 0; // the pid a launch takes when it is free
    bool running = false, hidden = false, refusesActivation = false;
    platform::Pid pid = 0;
    std::uint64_t axNode = 0;  // the application element
    std::uint64_t menuBar = 0; // 0 when the app has none
    std::uint64_t focusedElement = 0;
    std::vector<AppKeyEvent> keys;
    std::vector<AppClick> clicks;
    std::vector<std::string> pastedTexts;
    std::string typedText;
};

struct SimWindowState {
    std::int64_t number = 0;
    std::size_t app = 0; // index into DesktopModel::apps
    std::string title;
    Rect frame; // top-left global
    bool minimized = false, closed = false;
    int layer = 0;
    std::uint64_t axNode = 0;
};

// Screens as the fixture and tests give them: top-left global.
struct SimScreen {
    Rect frame, visibleFrame;
};

// The one model that every simulated service reads and changes. Everything the desktop does later runs
// as a task on `loop`. `mutex` guards what Accessibility reads touch, because those may come from any thread.
class DesktopModel {
public:
    explicit DesktopModel(ManualRunLoop& loop);

    ManualRunLoop& loop;
    mutable std::recursive_mutex mutex;

    std::vector<std::unique_ptr<SimAppState>> apps; // installed apps; indexes stay valid
    std::map<std::int64_t, SimWindowState> windows;
    std::vector<std::int64_t> zOrder; // window numbers, front to back
    std::optional<std::size_t> frontmost;
    std::vector<std::size_t> activationHistory; // most recent first
    std::vector<SimScreen> screens;
    Point pointer;              // top-left
    std::uint64_t heldFlags = 0;
    std::int64_t mouseEventNumber = 0; // shared by the down and up of one press
    platform::DockPreferences dock;
    platform::Pid nextPid = 1000;
    std::int64_t nextWindowNumber = 100;

    // Set once by the desktop that owns the services.
    SimAccessibilityTree* ax = nullptr;
    SimWorkspace* workspace = nullptr;
    SimEventTaps* taps = nullptr;
    SimKeyboardLayout* layout = nullptr;
    SimPasteboard* pasteboard = nullptr;
    SimWindows* ownWindows = nullptr; // the program's own windows, where it has any

    SimAppState* appByPid(platform::Pid pid);
    std::optional<std::size_t> appIndexByPid(platform::Pid pid) const;
    std::optional<std::size_t> appIndexByBundleId(std::string_view bundleId) const;
    std::optional<std::size_t> appIndexByPath(const platform::Path& path) const;
    platform::RunningApp runningApp(std::size_t app) const;
    platform::Pid allocatePid(platform::Pid preferred);

    double primaryHeight() const;
    // Top-left to bottom-left for a rectangle and back (the same formula both ways): y' = primary height − y − height.
    Rect flipped(const Rect& r) const;
    bool isWindowVisible(const SimWindowState& window) const;
    // The app's open windows in z-order, minimized ones included.
    std::vector<std::int64_t> windowsOf(std::size_t app) const;
    // The frontmost open, unminimized window of the app: its main window.
    std::optional<std::int64_t> mainWindowOf(std::size_t app) const;
    std::optional<std::int64_t> windowOfNode(std::uint64_t node) const;

    // Raises windows to the front of the z-order, keeping their order among themselves.
    void raise(const std::vector<std::int64_t>& numbers);

    // Hands an input event that no tap swallowed to the application it is for. Returns that app's pid.
    std::optional<platform::Pid> deliverToApp(const platform::RawEvent& event, const std::u16string& unicode, bool synthetic);
};

} // namespace quillory::sim
