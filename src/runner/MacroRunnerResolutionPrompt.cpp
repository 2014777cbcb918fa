#include "runner/MacroRunner.h"

#include "core/Saturating.h"

#include <fmt/format.h>

namespace quillory {

namespace {

std::string elementsText(const std::vector<platform::AXElement>& elements) {
    std::string text = "[";
    for (std::size_t i = 0; i < elements.size(); ++i)
        text += (i ? ", " : "") + fmt::format("AXUIElement({})", elements[i].identity());
    return text + "]";
}

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The error with its payload, for the analytics event.
std::string fullErrorDescription(const UserResolvableError& error) {
    std::string name(error.caseName());
    return std::visit(
        [&](const auto& payload) -> std::string {
            using P = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<P, resolvable::WindowIdentificationError>)
                return name + "(matchingWindowElements: " + elementsText(payload.matchingWindowElements) + ")";
            else if constexpr (std::is_same_v<P, resolvable::SystemAttributeElementIdentificationError>)
                return name + "(matchingElements: " + elementsText(payload.matchingElements) + ")";
            else if constexpr (std::is_same_v<P, resolvable::ApplicationCouldntBeActivatedError>)
                return name + fmt::format("(application: NSRunningApplication(pid: {}, bundleIdentifier: {}))",
                                          payload.application.pid, inQuotes(payload.application.bundleId.value_or("")));
            else if constexpr (std::is_same_v<P, resolvable::TabNotOpen>)
                return name + "(domain: " + inQuotes(payload.domain) + ")";
            else if constexpr (std::is_same_v<P, resolvable::ApplicationNotRunning>)
                return name + "(app: AccessibilityApp(localizedName: " + inQuotes(payload.app.localizedName) +
                       ", bundleIdentifier: " + inQuotes(payload.app.bundleIdentifier) + "))";
            else
                return name;
        },
        error.value);
}

} // namespace

Promise<UserResolvableErrorResolution> MacroRunner::askUser(const UserResolvableError& error,
                                                            const std::shared_ptr<Action>& action) {
    auto [promise, resolver] = Promise<UserResolvableErrorResolution>::pending();
    auto* window = services_.mainWindow();
    const auto sheetsBefore = openPromptSheets_;
    presentUserResolvableError(resolver, error, action);
    const bool shown = openPromptSheets_ > sheetsBefore;
    // An abort takes the prompt away too, so no button is left that answers nobody.
    return abortable(promise, [this, window, shown] {
        if (shown && window && openPromptSheets_ > 0) {
            --openPromptSheets_;
            services_.alerts.endSheet(*window);
        }
    });
}

void MacroRunner::presentUserResolvableError(Resolver<UserResolvableErrorResolution> resolver,
                                             const UserResolvableError& error, const std::shared_ptr<Action>& action) {
    auto* window = services_.mainWindow();
    if (!window) {
        // Nobody could answer: stop rather than leave the run waiting for good.
        services_.log.log("No main window for the resolution prompt; stopping the macro", false);
        resolver.reject(Failure::of(MacroAbortedError{}));
        return;
    }
    const std::string errorType(error.caseName());
    logAnalyticsEvent("userResolvableErrorEncountered", {{"errorType", errorType}, {"fullError", fullErrorDescription(error)}});
    const auto browser = services_.currentBrowser() == ExtensionSupportedBrowser::firefox ? ExtensionSupportedBrowser::firefox
                                                                                          : ExtensionSupportedBrowser::chrome;
    const std::string browserName = browser == ExtensionSupportedBrowser::firefox ? "Firefox" : "Chrome";
    if (services_.activateOwnApplication) services_.activateOwnApplication();

    using Answer = std::function<void(const platform::AlertAnswer&)>;
    platform::AlertSpec alert;
    std::vector<std::string> titles{localized("Continue")};
    Answer first, second;
    const std::string title = action ? action->title() : std::string();
    auto fill = [this](std::string_view format, const auto&... args) { return Localizer::fill(localized(format), args...); };

    std::visit(
        [&](const auto& payload) {
            using P = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<P, resolvable::WindowIdentificationError>) {
                alert.messageText = localized("We're not sure which window you meant");
                alert.informativeText = fill("Choose the window you want to execute \"%@\" in, or stop the macro.", title);
                platform::PopUpSpec popUp;
                for (auto& element : payload.matchingWindowElements) {
                    auto value = services_.accessibility.attribute(element, "AXTitle");
                    auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
                    popUp.items.push_back(text ? *text : "Untitled");
                }
                alert.popUp = popUp;
                first = [this, resolver, windows = payload.matchingWindowElements](const platform::AlertAnswer& answer) {
                    answerWithChosenWindow(windows, answer.popUpIndex, resolver);
                };
            } else if constexpr (std::is_same_v<P, resolvable::SystemAttributeElementIdentificationError>) {
                alert.messageText = localized("We're not sure which element you meant");
                alert.informativeText = fill("Quillory found multiple matches for \"%@\", but none of them were in the "
                                             "same location you clicked. Did you mean one of these?",
                                             title);
                platform::PopUpSpec popUp;
                std::vector<platform::AXElement> offered;
                for (auto& element : payload.matchingElements) {
                    auto value = services_.accessibility.attribute(element, "AXFrame");
                    auto* frame = value ? std::get_if<Rect>(&*value) : nullptr;
                    if (!frame) continue;
                    offered.push_back(element);
                    popUp.items.push_back(fill("Screen location: →%lld ↓%lld",
                                               saturatingCast<long long>(frame->origin.x + frame->size.width / 2),
                                               saturatingCast<long long>(frame->origin.y + frame->size.height / 2)));
                }
                alert.popUp = popUp;
                first = [this, resolver, offered](const platform::AlertAnswer& answer) {
                    answerWithChosenElement(offered, answer.popUpIndex, resolver);
                };
            } else if constexpr (std::is_same_v<P, resolvable::ApplicationCouldntBeActivatedError>) {
                const auto name = payload.application.localizedName.value_or("");
                alert.messageText = fill("Couldn't activate %@", name);
                alert.informativeText = fill("Make %@ ready to run this macro on, or stop the macro.", name);
                first = [resolver](const platform::AlertAnswer&) { resolver.fulfill(resolution::ApplicationActivated{}); };
            } else if constexpr (std::is_same_v<P, resolvable::TabNotOpen>) {
                alert.messageText = fill("%@ isn't open to %@ to execute \"%@\"", browserName, payload.domain, title);
                alert.informativeText = fill("Navigate to the page you meant on %@ and continue, or stop the macro", payload.domain);
                first = [this, resolver, browser](const platform::AlertAnswer&) {
                    activateBrowserAndAnswer(browser, resolver, true);
                };
            } else if constexpr (std::is_same_v<P, resolvable::ApplicationNotRunning>) {
                alert.messageText = fill("%@ isn't open", payload.app.localizedName);
                alert.informativeText = fill("Quillory can open %@, or you can stop the macro.", payload.app.localizedName);
                titles = {localized("Always Open"), localized("Open Once")};
                first = [this, resolver, app = payload.app](const platform::AlertAnswer&) { launchAppAndAnswer(true, resolver, app); };
                second = [this, resolver, app = payload.app](const platform::AlertAnswer&) { launchAppAndAnswer(false, resolver, app); };
            } else if constexpr (std::is_same_v<P, resolvable::PageDidntLoadError>) {
                alert.messageText = localized("Still waiting for the page to load");
                alert.informativeText = action && action->actionType() == ActionType::waitForPageLoads
                                            ? localized("Click Continue when the page has loaded")
                                            : fill("Click Continue when the page has loaded and we'll \"%@\"", title);
                first = [this, resolver, browser](const platform::AlertAnswer&) {
                    activateBrowserAndAnswer(browser, resolver, false);
                };
            } else if constexpr (std::is_same_v<P, resolvable::NoMatchingBrowserNodesFound>) {
                alert.messageText = fill("We couldn't figure out what to click on for \"%@\"", title);
                alert.informativeText = localized("It's possible that the element hasn't shown up yet, so Quillory is "
                                                  "still searching. But if something has gone wrong you can stop the macro.");
                titles = {};
            } else if constexpr (std::is_same_v<P, resolvable::OriginalWindowSizeTooLargeForScreen>) {
                alert.messageText = localized("The screen is too small to resize the window");
                alert.informativeText = localized("When you recorded this click action the window was larger than your "
                                                  "screen is now, so we can't resize the window.");
                titles = {localized("Continue without resizing")};
                first = [resolver](const platform::AlertAnswer&) {
                    resolver.fulfill(resolution::ContinueWithoutResizingWindow{});
                };
            }
        },
        error.value);

    alert.buttons = titles;
    alert.buttons.push_back(localized("Stop Macro"));
    // "Stop Macro" alone answers 1000: it has no action, so it stops.
    if (titles.empty()) first = nullptr;
    moveCursorBack();
    ++openPromptSheets_;
    services_.alerts.beginSheet(
        *window, std::move(alert),
        [this, errorType, resolver, first, second](platform::AlertAnswer answer) {
            if (openPromptSheets_ > 0) --openPromptSheets_;
            if (answer.response == platform::firstButtonResponse && first) {
                logAnalyticsEvent("userResolvableErrorResolved", {{"errorType", errorType}, {"resolution", "primaryButton"}});
                first(answer);
            } else if (answer.response == platform::firstButtonResponse + 1 && second) {
                logAnalyticsEvent("userResolvableErrorResolved", {{"errorType", errorType}, {"resolution", "secondaryButton"}});
                second(answer);
            } else {
                logAnalyticsEvent("userResolvableErrorResolved", {{"errorType", errorType}, {"resolution", "abort"}});
                resolver.reject(Failure::of(MacroAbortedError{}));
            }
        });
}

} // namespace quillory
