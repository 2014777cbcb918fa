#pragma once

#include "core/Queue.h"
#include "core/Subscription.h"
#include "model/ExtensionSupportedBrowser.h"
#include "platform/Screens.h"
#include "platform/Shell.h"
#include "platform/ViewTree.h"
#include "ui/main/MainWindowController.h"

#include <functional>
#include <memory>
#include <optional>

namespace quillory {

class ContentView;
class MinimumSupportedExtensionVersionChecker;

// The main window's own event handling: a left click outside the text field being edited ends the editing, so
// clicking anywhere else in the window commits the field. Right clicks and keys never do.
class ContentViewWindow {
public:
    explicit ContentViewWindow(std::shared_ptr<platform::Window> window);

    platform::Window& window() const { return *window_; }
    const std::shared_ptr<platform::Window>& shared() const { return window_; }

    // Runs after the window has dispatched the event as it always does.
    void afterDispatch(const platform::LocalEvent& event);

private:
    std::shared_ptr<platform::Window> window_;
    Subscription dispatched_;
};

// What the main window hosts: the root view's render, and the hook that tells the view its window's controller.
struct MainWindowContent {
    std::function<platform::ViewNode()> render;
    std::function<void(MainWindowController*)> setWindowController = {};
    // What the drawing reads: a change of any of them redraws the window.
    std::vector<ObservableObject*> observed = {};

    static MainWindowContent of(ContentView& view);
};

// Owns the main window and turns it between its normal form (a 700 × 500 titled window) and the floating bar that
// stands above every other window at the top right of the primary screen during a recording. The process is a
// regular application while the window is open, an accessory (no task-bar entry) once it closes. Main queue only.
class ContentViewWindowController final : public MainWindowController {
public:
    struct Services {
        platform::Shell shell;
        const platform::Screens& screens;
        Queue& mainQueue;
        // Starts one browser's extension version check; nothing waits for it. None checks nothing.
        std::function<void(ExtensionSupportedBrowser)> checkExtensionVersion = {};
    };

    static constexpr Size normalSize{700, 500};
    static constexpr platform::StyleMask normalStyle = platform::style::titled | platform::style::closable |
                                                       platform::style::miniaturizable | platform::style::resizable |
                                                       platform::style::fullSizeContentView;
    static constexpr platform::StyleMask compactStyle = platform::style::fullSizeContentView;
    static constexpr const char* normalBackground = "secondaryBackground";
    static constexpr const char* compactBackground = "clear";

    // Makes the window, hosts the content in it and shows it at once, centred. The view outlives the controller.
    ContentViewWindowController(Services services, MainWindowContent content);
    ContentViewWindowController(Services services, ContentView& view);
    ~ContentViewWindowController() override;
    ContentViewWindowController(const ContentViewWindowController&) = delete;
    ContentViewWindowController& operator=(const ContentViewWindowController&) = delete;

    void show() override;
    void enterCompactMode(double width, double height) override;
    void expandCompactWindow(const Macro& macro) override;
    void exitCompactMode() override;
    std::shared_ptr<platform::Window> window() const override;

    // The window's frame when the bar was last entered from the normal form; never cleared.
    const std::optional<Rect>& previousNormalWindowFrame() const { return previousNormalWindowFrame_; }
    platform::ViewHost& contentHost() const { return *host_; }

    // The version check of one browser through the checker, its outcome left to the checker's own alerts.
    static std::function<void(ExtensionSupportedBrowser)> versionChecks(MinimumSupportedExtensionVersionChecker& checker);

private:
    void windowWillClose();

    Services services_;
    MainWindowContent content_;
    std::optional<Rect> previousNormalWindowFrame_;
    bool isCompact_ = false;
    std::shared_ptr<platform::ViewHost> host_;
    std::unique_ptr<ContentViewWindow> window_;
    Subscription willClose_;
};

} // namespace quillory
