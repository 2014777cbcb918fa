#pragma once

#include "app/ExtensionConnectivity.h"
#include "core/Promise.h"
#include "core/Queue.h"
#include "model/ExtensionSupportedBrowser.h"
#include "platform/AccessibilityTree.h"
#include "platform/AppHost.h"
#include "platform/Bundle.h"
#include "platform/VideoPlayers.h"
#include "platform/UserDefaults.h"
#include "platform/ViewTree.h"
#include "platform/Workspace.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quillory {

class BrowserEventListener;

inline constexpr std::string_view hasBeenLaunchedBeforeKey = "hasBeenLaunchedBefore-2";
inline constexpr std::string_view isCrashReportingEnabledKey = "isCrashReportingEnabled";
inline constexpr std::string_view isUsageDataCollectionEnabledKey = "isUsageDataCollectionEnabled";

// What the first-launch flow reaches outside its window. The hooks belong to the application delegate, the
// telemetry and the arrow window; an empty hook does nothing.
struct OnboardingServices {
    Queue& mainQueue;
    platform::UserDefaults& defaults;
    platform::AccessibilityTree& accessibility;
    platform::Workspace& workspace;
    platform::AppHost& appHost;
    // None: browser events are never followed.
    BrowserEventListener* browserEvents = nullptr;
    std::function<Promise<void>(ExtensionSupportedBrowser)> requestPing;
    std::function<bool()> shouldLaunchAtLogin;
    std::function<void(bool)> setShouldLaunchAtLogin;
    std::function<void()> setUpStatusItem;
    std::function<void()> openMainWindow;
    // Makes a new arrow window controller, replacing the one before, and shows it.
    std::function<void()> showMenuBarIconArrow;
    std::function<void()> orderOnboardingWindowBack;
    std::function<void()> setUpCrashReporting;
    std::function<void()> startAnalytics;
    std::function<void(std::string name)> logAnalyticsEvent;
    // Opens a web page with the default handler; an extension's store page in that browser when it is installed.
    std::function<void(std::string_view url)> openWebPage;
    std::function<void(std::string_view url, std::string_view bundleId)> openExtensionStorePage;
    // An empty page is one of the maker's web site, which this build has none of: its link shows the missing-page
    // alert instead.
    std::string licenceAgreementPage, videoPage, privacyPolicyPage, chromeStorePage, firefoxStorePage;
    std::function<void()> showMissingPage;
    // The permission step's looping clip comes from the bundle; without either the step keeps an empty place for it.
    platform::VideoPlayers* videos = nullptr;
    const platform::Bundle* bundle = nullptr;
};

// The first-launch flow: six steps that slide in from the right, with the extension step's skip confirmation.
// Everything it decides lives in its own state; nothing of it is stored before the privacy step's Continue and
// the arrival at the last step. Main queue only.
class OnboardingView {
public:
    // The seven screens, each placed in one stack.
    enum class Screen { step1, step2, confirmation, step3, step4, step5, step6 };

    OnboardingView(OnboardingServices services, double onboardingViewWidth = 600);
    ~OnboardingView();
    OnboardingView(const OnboardingView&) = delete;
    OnboardingView& operator=(const OnboardingView&) = delete;

    int stepNumber() const { return stepNumber_; }
    bool isShowingStep2SkipConfirmation() const { return isShowingStep2SkipConfirmation_; }
    Screen shownScreen() const;
    // Where a screen waits: 0 on screen, +width to the right, −width done on the left.
    double offset(Screen screen) const;

    // The node id of the shown screen's way forward, which Return presses wherever the keyboard focus is (a link
    // that took the focus must not take Return).
    std::string defaultButton() const;

    void goToNextStep();
    void goToPreviousStep();
    void skipStep2();
    void backFromConfirmation();

    // The appearance actions, run when the window opens: every step exists from then on.
    void appear();

    // Extension step.
    bool hasChromeExtensionConnectivity() const;
    bool hasFirefoxExtensionConnectivity() const;
    bool hasChromeInstalled() const { return hasChromeInstalled_; }
    bool hasFirefoxInstalled() const { return hasFirefoxInstalled_; }
    bool isInstallButtonSecondary(ExtensionSupportedBrowser browser) const;
    void openExtensionStorePage(ExtensionSupportedBrowser browser);

    // Permission step.
    bool hasAXPermissions() const;
    void openSecurityAndPrivacy();

    // Privacy step.
    bool shouldSendCrashReports = true;
    bool shouldSendUsageData = true;
    void savePrivacyChoices();

    platform::ViewNode render();
    // Asked for by every change of the flow's state.
    std::function<void()> changed = [] {};

private:
    struct Shared;
    void finish();
    void pollAccessibilityPermission();
    // Opens the first accessibility settings the desktop has; false when it has none.
    bool openAccessibilitySettings();
    platform::ViewNode renderScreen(Screen screen);
    // One function per screen, in the flow's order.
    platform::ViewNode renderStep1();
    platform::ViewNode renderStep2();
    platform::ViewNode renderConfirmation();
    platform::ViewNode renderStep3();
    platform::ViewNode renderStep4();
    platform::ViewNode renderStep5();
    platform::ViewNode renderStep6();
    // Opens the page, or says it is missing when the address is empty.
    std::function<void()> opener(const std::string& url);

    OnboardingServices services_;
    double width_;
    int stepNumber_ = 1;
    bool isShowingStep2SkipConfirmation_ = false;
    bool hasChromeInstalled_ = true, hasFirefoxInstalled_ = true;
    // The switch could not be turned on and the desktop has no settings to open: the step names the setting.
    bool needsAccessibilitySettingsHint_ = false;
    std::shared_ptr<ExtensionConnectivity> extensions_;
    // Held also by the permission polls, which outlive the window.
    std::shared_ptr<Shared> shared_;
};

} // namespace quillory
