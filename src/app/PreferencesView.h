#pragma once

#include "app/ExtensionConnectivity.h"
#include "input/KeyboardShortcutAction.h"
#include "platform/Alerts.h"
#include "platform/FileSystem.h"
#include "platform/KeyboardLayout.h"
#include "platform/Menus.h"
#include "platform/Panels.h"
#include "platform/UserDefaults.h"
#include "platform/ViewTree.h"
#include "platform/Windows.h"
#include "ui/main/KeystrokePillView.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace quillory {

class BrowserEventListener;
class Store;
class SystemEventListener;

struct PreferencesServices {
    Queue& mainQueue;
    Store& store;
    platform::UserDefaults& defaults;
    const platform::FileSystem& files;
    SystemEventListener& systemEvents;
    const platform::KeyboardLayout& layout;
    platform::Windows& windows;
    platform::AppHost& appHost;
    platform::Alerts& alerts;
    platform::Panels& panels;
    platform::Menus& menus;
    // None: browser events are never followed.
    BrowserEventListener* browserEvents = nullptr;
    ExtensionConnectivity::Ping requestPing;
    // Opens a store page in that browser when it is installed, else with the default handler.
    std::function<void(std::string_view url, std::string_view bundleId)> openExtensionStorePage;
    std::string chromeStorePage, firefoxStorePage;
};

// The preferences: five titled sections whose controls read and write their settings at once, with no Apply.
class PreferencesView {
public:
    explicit PreferencesView(PreferencesServices services);
    ~PreferencesView();
    PreferencesView(const PreferencesView&) = delete;
    PreferencesView& operator=(const PreferencesView&) = delete;

    // The commands whose hotkeys the first section sets, in its order, with their labels.
    static const std::vector<std::pair<std::string, KeyboardShortcutAction>>& globalHotkeyRows();

    void setGlobalHotkey(std::optional<Keystroke> keystroke, const KeyboardShortcutAction& command);
    void clearGlobalHotkey(const KeyboardShortcutAction& command);
    platform::Path storeFolderURL() const;
    // Runs the folder sheet on the window, and moves the store to the folder chosen.
    void chooseStoreLocation(platform::Window* window);
    void handleStoreLocationPanelResponse(const std::vector<platform::Path>& chosen, platform::Window* window);
    bool isEnhancedAXModeInBrowsersEnabled() const;
    void setEnhancedAXModeInBrowsersEnabled(bool enabled, platform::Window* window);
    // Each showing of the extensions section pings both again; their events are followed from the first showing.
    void checkExtensionConnectivity();
    bool hasExtensionConnectivity(ExtensionSupportedBrowser browser) const { return extensions_->isConnected(browser); }

    platform::ViewNode render();
    std::function<void()> changed = [] {};
    // The window the sheets go on; none before it exists.
    platform::Window* window = nullptr;

private:
    PreferencesServices services_;
    std::shared_ptr<ExtensionConnectivity> extensions_;
    bool followsBrowserEvents_ = false;
    std::map<std::string, std::unique_ptr<KeystrokePillView>> pills_;
    Subscription storeChanges_;
};

// The one preferences window: 400 × 800, titled, made at its first showing and kept.
class PreferencesViewWindowController {
public:
    explicit PreferencesViewWindowController(PreferencesServices services);
    // The status menu's showing: in front and centred; the same window each time.
    void show();
    const std::shared_ptr<platform::Window>& window() const { return window_; }
    PreferencesView& view() { return view_; }

private:
    PreferencesView view_;
    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<platform::ViewHost> host_;
    Subscription noFocus_;
};

} // namespace quillory
