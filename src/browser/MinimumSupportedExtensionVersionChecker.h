#pragma once

#include "browser/BrowserResponses.h"
#include "browser/HttpExtensionRequestClient.h"
#include "browser/VersionNumber.h"
#include "core/Localizer.h"
#include "core/Promise.h"
#include "platform/Alerts.h"
#include "platform/Bundle.h"
#include "platform/Window.h"
#include "platform/Workspace.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

namespace quillory {

enum class OutdatedVersionError { appOutdated, extensionOutdated };

// The user chose "Not now" in an update alert.
struct UpdateWarningIgnoredError {};

// Asks an extension for its version and the oldest application it accepts, and offers the fitting update when
// one side is too old. Every doubt counts as compatible and shows nothing. Main queue only.
class MinimumSupportedExtensionVersionChecker {
public:
    // What the check needs of the main window and its controller.
    struct MainWindow {
        // None while the controller has no window.
        std::function<platform::Window*()> window;
        std::function<bool()> isVisible;
        // The controller's show, which itself starts a check for each browser.
        std::function<void()> show;
    };

    struct Services {
        HttpExtensionRequestClient& requests;
        RunLoop& mainQueue;
        const platform::Bundle& bundle;
        platform::Alerts& alerts;
        platform::Workspace& workspace;
        const Localizer& localizer;
        MainWindow mainWindow;
        // The software-update framework's check, the one the menu starts.
        std::function<void()> startUpdateCheck;
        // The pages of the application's own extensions in the browsers' stores.
        platform::Url chromeStorePage, firefoxStorePage;
    };

    explicit MinimumSupportedExtensionVersionChecker(Services services);

    // Fulfils when compatible, on any doubt or on "Not now"; rejects with `OutdatedVersionError` when the user
    // chose to update. Without a main window it never settles.
    void check(Resolver<void> resolver, ExtensionSupportedBrowser browser);
    // The decision on one answer.
    void compare(const VersionInfoResponse& response, Resolver<void> resolver, ExtensionSupportedBrowser browser);

    std::optional<VersionNumber> infoPlistVersionNumber(std::string_view key) const;

    // Each fulfils on its first button and rejects with `UpdateWarningIgnoredError` on "Not now".
    Promise<void> showUpdateAppAlert(ExtensionSupportedBrowser browser);
    Promise<void> showUpdateExtensionAlert(ExtensionSupportedBrowser browser);

private:
    // Shows one update sheet for the browser unless one is already up; the check settles from the user's choice.
    void showUpdateAlert(Resolver<void> resolver, ExtensionSupportedBrowser browser, OutdatedVersionError outdated);
    Promise<void> showAlert(platform::AlertSpec spec, std::function<void()> firstButton);

    Services services_;
    // The browsers whose update alert is on screen.
    std::shared_ptr<std::set<ExtensionSupportedBrowser>> alertsShown_ =
        std::make_shared<std::set<ExtensionSupportedBrowser>>();
};

} // namespace quillory
