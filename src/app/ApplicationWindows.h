#pragma once

#include "app/AboutViewWindowController.h"
#include "app/AppDelegate.h"
#include "app/Analytics.h"
#include "app/ContentViewWindowController.h"
#include "app/AppIconCache.h"
#include "app/MenuBarIconArrowViewWindowController.h"
#include "app/OnboardingView.h"
#include "app/OnboardingViewWindowController.h"
#include "app/OpenURLs.h"
#include "app/PreferencesView.h"
#include "app/RepeatMacroWindowController.h"
#include "platform/HttpClient.h"
#include "platform/Shell.h"

#include <memory>
#include <optional>
#include <string>

namespace quillory {

class AppContext;

// The program's windows besides the main one, each made at its first showing and kept, and the hooks through which
// the delegate reaches them and the telemetry. Main thread only.
class ApplicationWindows {
public:
    struct Services {
        AppContext& app;
        platform::Shell shell;
        // None: nothing is downloaded and no event is posted.
        platform::HttpClient* http = nullptr;
        // The extensions' pages in their stores.
        std::string chromeStorePage = "https://chromewebstore.google.com/search/Quillory";
        std::string firefoxStorePage = "https://addons.mozilla.org/firefox/search/?q=Quillory";
    };

    explicit ApplicationWindows(Services services);
    ~ApplicationWindows();
    ApplicationWindows(const ApplicationWindows&) = delete;
    ApplicationWindows& operator=(const ApplicationWindows&) = delete;

    // The delegate's services with every hook of these windows filled in.
    AppDelegate::Services delegateServices();

    void showAbout();
    void showPreferences();
    void showRepeatPrompt(const std::shared_ptr<Macro>& macro);
    void showMenuBarIconArrow();
    RepeatMacroWindowController& repeatPrompt();
    // The shared main window controller, made on first use, which shows the window; null without a main view.
    ContentViewWindowController* mainWindowController();
    MenuBarIconArrowWindowHolder& arrow() { return arrow_; }
    // Set by the delegate's owner once the delegate exists, for the first-launch flow's hand-over.
    AppDelegate* delegate = nullptr;
    void showMainWindow();

private:
    // The editor's icons come from the icon cache, its edits go to the analytics.
    void connectEditor();
    void openOnboarding();
    void openExtensionStorePage(std::string_view url, std::string_view bundleId);
    Promise<void> ping(ExtensionSupportedBrowser browser);

    Services services_;
    std::unique_ptr<ContentViewWindowController> main_;
    std::unique_ptr<AboutViewWindowController> about_;
    std::unique_ptr<PreferencesViewWindowController> preferences_;
    std::unique_ptr<RepeatMacroWindowController> repeat_;
    std::unique_ptr<OnboardingView> onboardingView_;
    std::unique_ptr<OnboardingViewWindowController> onboarding_;
    Subscription onboardingKeys_;
    MenuBarIconArrowWindowHolder arrow_;
    std::unique_ptr<quillory::Analytics> analytics_;
    std::unique_ptr<platform::Analytics> headerAnalytics_;
    std::unique_ptr<AppIconCache> iconCache_;
};

} // namespace quillory
