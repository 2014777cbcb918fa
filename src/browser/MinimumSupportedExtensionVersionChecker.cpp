#include "browser/MinimumSupportedExtensionVersionChecker.h"

#include "browser/SupportedBrowsers.h"

namespace quillory {

MinimumSupportedExtensionVersionChecker::MinimumSupportedExtensionVersionChecker(Services services)
    : services_(std::move(services)) {}

void MinimumSupportedExtensionVersionChecker::check(Resolver<void> resolver, ExtensionSupportedBrowser browser) {
    if (alertsShown_->contains(browser)) return resolver.fulfill();
    auto& main = services_.mainQueue;
    services_.requests.requestVersionInfo(browser)
        .response.then(main, [this, resolver, browser](const VersionInfoResponse& answer) {
            compare(answer, resolver, browser);
        })
        .recover(main, [resolver](const Failure&) { resolver.fulfill(); });
}

void MinimumSupportedExtensionVersionChecker::compare(const VersionInfoResponse& response, Resolver<void> resolver,
                                                      ExtensionSupportedBrowser browser) {
    const auto minimumAppVersion = VersionNumber::fromString(response.minimumSupportedAppVersion);
    const auto extensionVersion = VersionNumber::fromString(response.extensionVersion);
    const auto appVersion = infoPlistVersionNumber(platform::infoKey::shortVersion);
    if (!minimumAppVersion || !extensionVersion || !appVersion) return resolver.fulfill();
    if (*appVersion < *minimumAppVersion)
        return showUpdateAlert(resolver, browser, OutdatedVersionError::appOutdated);
    const auto minimumExtensionVersion = infoPlistVersionNumber(platform::infoKey::minimumSupportedExtensionVersion);
    if (minimumExtensionVersion && *extensionVersion < *minimumExtensionVersion)
        return showUpdateAlert(resolver, browser, OutdatedVersionError::extensionOutdated);
    resolver.fulfill();
}

std::optional<VersionNumber> MinimumSupportedExtensionVersionChecker::infoPlistVersionNumber(std::string_view key) const {
    const auto text = services_.bundle.infoString(key);
    return text ? VersionNumber::fromString(*text) : std::nullopt;
}

void MinimumSupportedExtensionVersionChecker::showUpdateAlert(Resolver<void> resolver,
                                                              ExtensionSupportedBrowser browser,
                                                              OutdatedVersionError outdated) {
    // The main window's show starts new checks, which must find this alert already up.
    if (!services_.mainWindow.window()) return; // never settles; its callers do not wait
    if (!alertsShown_->insert(browser).second) return resolver.fulfill();
    auto alert = outdated == OutdatedVersionError::appOutdated ? showUpdateAppAlert(browser)
                                                               : showUpdateExtensionAlert(browser);
    alert.then(services_.mainQueue, [resolver, outdated] { resolver.reject(Failure::of(outdated)); })
        .recover(services_.mainQueue, [resolver](const Failure&) { resolver.fulfill(); })
        .ensure(services_.mainQueue, [shown = alertsShown_, browser] { shown->erase(browser); });
}

Promise<void> MinimumSupportedExtensionVersionChecker::showUpdateAppAlert(ExtensionSupportedBrowser browser) {
    const auto& l = services_.localizer;
    const auto name = displayName(browser);
    return showAlert(
        {.messageText = l.text("Please Update Quillory", "Title of the alert that asks to update the application"),
         .informativeText = Localizer::fill(
             l.text("%@ extensions are updated automatically. Quillory needs to be updated now to work with %@. "
                    "It'll only take a few seconds.",
                    "Text of the alert that asks to update the application; the browser's name twice"),
             name, name),
         .buttons = {l.text("Update", "Button that starts the application's update"),
                     l.text("Not now", "Button that dismisses an update alert")}},
        services_.startUpdateCheck);
}

Promise<void> MinimumSupportedExtensionVersionChecker::showUpdateExtensionAlert(ExtensionSupportedBrowser browser) {
    const auto& l = services_.localizer;
    const auto name = displayName(browser);
    const auto page =
        browser == ExtensionSupportedBrowser::chrome ? services_.chromeStorePage : services_.firefoxStorePage;
    return showAlert(
        {.messageText = Localizer::fill(
             l.text("Please update the Quillory %@ extension", "Title of the alert that asks to update an extension"),
             name),
         .informativeText = l.text("The extension needs to be updated to work with this version of Quillory. It'll "
                                   "only take a few seconds.",
                                   "Text of the alert that asks to update an extension"),
         .buttons = {Localizer::fill(l.text("Open %@ web store", "Button that opens the extension's store page"),
                                     name),
                     l.text("Not now", "Button that dismisses an update alert")}},
        [this, page] { services_.workspace.openUrl(page); });
}

Promise<void> MinimumSupportedExtensionVersionChecker::showAlert(platform::AlertSpec spec,
                                                                 std::function<void()> firstButton) {
    auto [promise, resolver] = Promise<void>::pending();
    auto* window = services_.mainWindow.window();
    if (!window) return promise;
    if (!services_.mainWindow.isVisible()) {
        services_.mainWindow.show();
        window = services_.mainWindow.window();
        if (!window) return promise;
    }
    services_.alerts.beginSheet(*window, std::move(spec),
                                [resolver, firstButton = std::move(firstButton)](platform::AlertAnswer answer) {
                                    if (answer.response == platform::firstButtonResponse) {
                                        if (firstButton) firstButton();
                                        resolver.fulfill();
                                    } else if (answer.response == platform::firstButtonResponse + 1) {
                                        resolver.reject(Failure::of(UpdateWarningIgnoredError{}));
                                    }
                                });
    return promise;
}

} // namespace quillory
