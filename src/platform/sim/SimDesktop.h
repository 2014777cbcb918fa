#pragma once

#include "core/ManualRunLoop.h"
#include "platform/sim/DesktopFixture.h"
#include "platform/sim/DesktopModel.h"
#include "platform/sim/InMemoryUserDefaults.h"
#include "platform/sim/SimAccessibilityTree.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimApp.h"
#include "platform/sim/SimBundle.h"
#include "platform/sim/SimDistributedNotifications.h"
#include "platform/sim/SimEventPoster.h"
#include "platform/sim/SimEventTaps.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimFileWatcher.h"
#include "platform/sim/SimFontMetrics.h"
#include "platform/sim/SimImages.h"
#include "platform/sim/SimKeyboardLayout.h"
#include "platform/sim/SimMenus.h"
#include "platform/sim/SimLoginItems.h"
#include "platform/sim/SimPanels.h"
#include "platform/sim/SimPasteboard.h"
#include "platform/sim/SimProcessRunner.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimSounds.h"
#include "platform/sim/SimUi.h"
#include "platform/sim/SimUser.h"
#include "platform/sim/SimWebView.h"
#include "platform/sim/SimVideoPlayers.h"
#include "platform/sim/SimAppHost.h"
#include "platform/sim/SimQuickOpenWindows.h"
#include "platform/sim/SimWindows.h"
#include "platform/sim/SimWorkspace.h"

#include "platform/Shell.h"

#include <expected>
#include <memory>
#include <optional>
#include <string_view>

namespace quillory::sim {

// The simulated desktop: one consistent model behind every platform service, on its own ManualRunLoop,
// with the in-memory files, defaults, bundle and programs beside it.
// The default desktop has one 1440×900 screen with a menu bar, no apps, the "us-ansi" layout and trust.
class SimDesktop {
public:
    SimDesktop();
    ~SimDesktop();
    SimDesktop(SimDesktop&&) noexcept;
    SimDesktop& operator=(SimDesktop&&) noexcept;

    static std::expected<SimDesktop, FixtureError> fromJson(std::string_view text);
    static std::expected<SimDesktop, FixtureError> fromFile(const platform::Path& path);

    ManualRunLoop& loop();
    DesktopModel& model();
    SimWorkspace& workspace();
    SimAccessibilityTree& accessibility();
    SimEventTaps& eventTaps();
    SimEventPoster& eventPoster();
    SimInputState& inputState();
    SimKeyboardLayout& keyboardLayout();
    SimPasteboard& pasteboard();
    SimScreens& screens();
    SimWindowList& windowList();
    SimUser& user();
    SimFileSystem& files();
    SimFileWatcher& fileWatcher();
    InMemoryUserDefaults& defaults();
    SimBundle& bundle();
    SimProcessRunner& processes();
    SimMenus& menus();
    SimAlerts& alerts();
    SimPanels& panels();
    // One bus for every program on this desktop.
    SimDistributedNotifications& notifications();
    SimLoginItems& loginItems();
    SimWebViews& webViews();
    SimImages& images();
    SimFontMetrics& fonts();
    SimSounds& sounds();
    SimVideoPlayers& videos();
    SimUi& ui();
    SimWindows& windows();
    SimAppHost& appHost();
    SimQuickOpenWindows& quickOpenWindows();
    // The program's own UI services, all of them this desktop's.
    platform::Shell shell();

    SimApp installApp(const AppSpec& spec);
    std::optional<SimApp> findApp(std::string_view bundleId);
    // The installed app with this bundle id; a missing one ends the test program with a message.
    SimApp app(std::string_view bundleId);
    // Makes a running app frontmost at once, without notifications (for setting a scene up).
    void setFrontmost(std::string_view bundleId);
    // The Dock: a running app whose first child is the list of items.
    SimElement dockList();
    void setDockPreferences(platform::DockPreferences preferences);

    // Runs `task` on the loop after `delay`: the desktop changing later.
    void after(Duration delay, Task task);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace quillory::sim
