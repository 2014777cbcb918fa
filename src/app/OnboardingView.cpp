#include "app/OnboardingView.h"

#include "app/SharedViewWrappers.h"
#include "ui/main/CTAButton.h"


#include <array>
#include <chrono>

namespace quillory {
namespace {

using platform::ViewKind;
using platform::ViewNode;

constexpr std::string_view chromeBundleId = "com.google.Chrome";
constexpr std::string_view firefoxBundleId = "org.mozilla.firefox";
constexpr auto permissionPollInterval = std::chrono::milliseconds(500);
// Where the desktops keep their switch for assistive technologies, by desktop entry: GNOME's panel (before and
// after its rename), Plasma's, Xfce's and MATE's.
constexpr std::array<std::string_view, 5> accessibilitySettings{"gnome-universal-access-panel", "gnome-accessibility-panel",
                                                                "kcm_access", "xfce4-accessibility-settings", "mate-at-properties"};
constexpr Size permissionClipSize{320, 240};
// What stacks leave between their children where the steps give no distance.
constexpr double stackSpacing = 8;

void call(const std::function<void()>& hook) {
    if (hook) hook();
}

ViewNode node(ViewKind kind, std::string id, std::vector<ViewNode> children = {}) {
    ViewNode n{.kind = kind, .id = std::move(id)};
    n.children = std::move(children);
    return n;
}

ViewNode text(std::string id, std::string string, std::string face, double size, platform::ColorName color = "primaryText",
              std::optional<double> maxWidth = std::nullopt) {
    auto n = node(ViewKind::text, std::move(id));
    n.attrs.text = std::move(string);
    n.attrs.font = platform::FontSpec{std::move(face), size};
    n.attrs.foreground = std::move(color);
    n.attrs.frame.maxWidth = maxWidth;
    return n;
}

ViewNode title(std::string id, std::string string) { return text(std::move(id), std::move(string), "Helvetica Neue Bold", 24); }

// Wrapped lines of the steps' texts are centred on each other.
ViewNode centred(ViewNode n) {
    n.attrs.textAlignment = platform::TextAlignment::center;
    return n;
}

ViewNode body(std::string id, std::string string, double maxWidth) {
    return centred(text(std::move(id), std::move(string), "Helvetica Neue", 14, "primaryText", maxWidth));
}

ViewNode spacedBelow(ViewNode n, double distance) {
    n.attrs.padding.top = distance;
    return n;
}

ViewNode image(std::string id, std::string asset, std::optional<double> side = std::nullopt) {
    auto n = node(ViewKind::image, std::move(id));
    n.attrs.image = std::move(asset);
    n.attrs.frame.width = side;
    n.attrs.frame.height = side;
    return n;
}

// The flow's forward buttons: the shared call-to-action look, primary or secondary.
ViewNode ctaButton(std::string id, std::string label, bool secondary, std::function<void()> action, double labelInset = 0) {
    auto text = node(ViewKind::text, id + ".label");
    text.attrs.padding = platform::EdgeInsets::horizontal(labelInset);
    text.attrs.text = std::move(label);
    text.attrs.font = platform::FontSpec{"Helvetica Neue Medium", 14};
    text.attrs.foreground = secondary ? "secondaryText" : "white";
    return FatCTAButton(std::move(action), secondary, std::move(text)).render(std::move(id));
}

// A link within a line of text, in the line's own font.
ViewNode linkButton(std::string id, std::string label, double size, std::function<void()> action) {
    auto n = node(ViewKind::button, std::move(id));
    n.attrs.text = std::move(label);
    n.attrs.font = platform::FontSpec{"Helvetica Neue", size};
    n.attrs.foreground = "blue";
    n.attrs.buttonStyle = platform::ButtonStyle::borderless;
    n.on.tap = std::move(action);
    return n;
}

ViewNode spacer(std::string id) { return node(ViewKind::spacer, std::move(id)); }

ViewNode bottomBar(const std::string& step, std::function<void()> onBack, std::vector<ViewNode> content) {
    std::vector<ViewNode> row;
    if (onBack) {
        auto back = node(ViewKind::button, step + ".back");
        back.attrs.text = "Back";
        back.attrs.font = platform::FontSpec{"Helvetica Neue Medium", 14};
        back.attrs.foreground = "secondaryText";
        back.attrs.buttonStyle = platform::ButtonStyle::plain;
        back.on.tap = std::move(onBack);
        row.push_back(std::move(back));
    }
    row.push_back(spacer(step + ".barSpace"));
    for (auto& c : content) row.push_back(std::move(c));
    auto bar = node(ViewKind::hstack, step + ".bottomBar", std::move(row));
    bar.attrs.spacing = stackSpacing;
    bar.attrs.padding = {0, 31.5, 0, 31.5};
    bar.attrs.frame.height = 50;
    bar.attrs.frame.maxWidth = platform::Frame::infinity;
    bar.attrs.background = "secondaryBackground";
    return bar;
}

ViewNode column(const std::string& step, std::vector<ViewNode> children) {
    auto n = node(ViewKind::vstack, step, std::move(children));
    n.attrs.frame.maxWidth = platform::Frame::infinity;
    n.attrs.frame.maxHeight = platform::Frame::infinity;
    n.attrs.foreground = "primaryText";
    return n;
}

} // namespace

// The state that the permission polls keep: they may outlive the window.
struct OnboardingView::Shared {
    Queue& mainQueue;
    std::function<void()> changed;
    bool hasAXPermissions = false;

    void notify() {
        if (changed) changed();
    }
};

OnboardingView::OnboardingView(OnboardingServices services, double onboardingViewWidth)
    : services_(std::move(services)), width_(onboardingViewWidth),
      extensions_(std::make_shared<ExtensionConnectivity>(services_.mainQueue, services_.appHost)),
      shared_(std::make_shared<Shared>(Shared{services_.mainQueue, {}})) {
    shared_->changed = [this] { changed(); };
    extensions_->changed = [this] { changed(); };
}

OnboardingView::~OnboardingView() {
    shared_->changed = nullptr;
    extensions_->changed = nullptr;
}

OnboardingView::Screen OnboardingView::shownScreen() const {
    switch (stepNumber_) {
    case 1: return Screen::step1;
    case 2: return isShowingStep2SkipConfirmation_ ? Screen::confirmation : Screen::step2;
    case 3: return Screen::step3;
    case 4: return Screen::step4;
    case 5: return Screen::step5;
    default: return Screen::step6;
    }
}

double OnboardingView::offset(Screen screen) const {
    int position = 0;
    switch (screen) {
    case Screen::step1: position = 1; break;
    case Screen::step2: position = isShowingStep2SkipConfirmation_ ? 1 : 2; break;
    case Screen::confirmation: position = isShowingStep2SkipConfirmation_ ? 2 : stepNumber_ + 1; break;
    case Screen::step3: position = 3; break;
    case Screen::step4: position = 4; break;
    case Screen::step5: position = 5; break;
    case Screen::step6: position = 6; break;
    }
    if (stepNumber_ == position) return 0;
    return stepNumber_ < position ? width_ : -width_;
}

std::string OnboardingView::defaultButton() const {
    switch (shownScreen()) {
    case Screen::step1: return "step1.continue";
    case Screen::step2:
        return hasChromeExtensionConnectivity() || hasFirefoxExtensionConnectivity() ? "step2.continue" : "step2.skip";
    case Screen::confirmation: return "confirmation.continue";
    case Screen::step3: return "step3.continue";
    case Screen::step4: return hasAXPermissions() ? "step4.continue" : "step4.openSettings";
    case Screen::step5: return "step5.continue";
    case Screen::step6: return "step6.open";
    }
    return {};
}

void OnboardingView::goToNextStep() {
    ++stepNumber_;
    changed();
    if (stepNumber_ == 6) finish();
}

void OnboardingView::goToPreviousStep() {
    if (stepNumber_ > 1) --stepNumber_;
    changed();
}

void OnboardingView::skipStep2() {
    isShowingStep2SkipConfirmation_ = true;
    changed();
}

void OnboardingView::backFromConfirmation() {
    isShowingStep2SkipConfirmation_ = false;
    changed();
}

void OnboardingView::finish() {
    if (services_.setShouldLaunchAtLogin) services_.setShouldLaunchAtLogin(true);
    call(services_.setUpStatusItem);
    services_.defaults.set(hasBeenLaunchedBeforeKey, true);
    call(services_.showMenuBarIconArrow);
    changed();
}

void OnboardingView::appear() {
    // The pings go out once; a later connection is seen through the extension's events, which are followed for
    // good: an extension installed after a skipped step still brings the program forward.
    extensions_->ping(services_.requestPing);
    if (services_.browserEvents) extensions_->follow(*services_.browserEvents);
    hasChromeInstalled_ = services_.workspace.urlForApplication(chromeBundleId).has_value();
    hasFirefoxInstalled_ = services_.workspace.urlForApplication(firefoxBundleId).has_value();
    if (services_.accessibility.isProcessTrusted()) shared_->hasAXPermissions = true;
    changed();
}

bool OnboardingView::hasChromeExtensionConnectivity() const { return extensions_->isConnected(ExtensionSupportedBrowser::chrome); }
bool OnboardingView::hasFirefoxExtensionConnectivity() const { return extensions_->isConnected(ExtensionSupportedBrowser::firefox); }
bool OnboardingView::hasAXPermissions() const { return shared_->hasAXPermissions; }

bool OnboardingView::isInstallButtonSecondary(ExtensionSupportedBrowser browser) const {
    const bool installed = browser == ExtensionSupportedBrowser::chrome ? hasChromeInstalled() : hasFirefoxInstalled();
    return !installed || hasChromeExtensionConnectivity() || hasFirefoxExtensionConnectivity();
}

void OnboardingView::openExtensionStorePage(ExtensionSupportedBrowser browser) {
    if (!services_.openExtensionStorePage) return;
    if (browser == ExtensionSupportedBrowser::chrome)
        services_.openExtensionStorePage(services_.chromeStorePage, chromeBundleId);
    else
        services_.openExtensionStorePage(services_.firefoxStorePage, firefoxBundleId);
}

void OnboardingView::openSecurityAndPrivacy() {
    call(services_.orderOnboardingWindowBack);
    if (services_.accessibility.isProcessTrusted(true)) {
        shared_->hasAXPermissions = true;
        changed();
        return;
    }
    // The switch could not be turned on from here: the desktop's own settings can, or the step says which it is.
    if (!openAccessibilitySettings()) {
        needsAccessibilitySettingsHint_ = true;
        changed();
    }
    pollAccessibilityPermission();
}

bool OnboardingView::openAccessibilitySettings() {
    for (const auto id : accessibilitySettings)
        if (const auto entry = services_.workspace.urlForApplication(id)) {
            services_.workspace.openApplication(*entry, {}, [](std::optional<platform::RunningApp>) {});
            return true;
        }
    return false;
}

void OnboardingView::pollAccessibilityPermission() {
    // Each chain holds the shared state and the trust check, not the view: it may outlive the window.
    struct Poll {
        static void run(std::shared_ptr<Shared> shared, platform::AccessibilityTree* accessibility) {
            if (accessibility->isProcessTrusted()) {
                shared->hasAXPermissions = true;
                shared->notify();
                return;
            }
            shared->mainQueue.postAfter(permissionPollInterval, [shared, accessibility] { run(shared, accessibility); },
                                         TimerMode::defaultOnly);
        }
    };
    Poll::run(shared_, &services_.accessibility);
}

void OnboardingView::savePrivacyChoices() {
    services_.defaults.set(isCrashReportingEnabledKey, shouldSendCrashReports);
    services_.defaults.set(isUsageDataCollectionEnabledKey, shouldSendUsageData);
    call(services_.setUpCrashReporting);
    if (platform::boolean(services_.defaults, isUsageDataCollectionEnabledKey).value_or(false)) call(services_.startAnalytics);
    if (shouldSendUsageData && services_.logAnalyticsEvent) services_.logAnalyticsEvent("usageDataCollectionEnabled");
    goToNextStep();
}

std::function<void()> OnboardingView::opener(const std::string& url) {
    return [this, url] {
        if (url.empty())
            call(services_.showMissingPage);
        else if (services_.openWebPage)
            services_.openWebPage(url);
    };
}

ViewNode OnboardingView::renderScreen(Screen screen) {
    switch (screen) {
    case Screen::step1: return renderStep1();
    case Screen::step2: return renderStep2();
    case Screen::confirmation: return renderConfirmation();
    case Screen::step3: return renderStep3();
    case Screen::step4: return renderStep4();
    case Screen::step5: return renderStep5();
    case Screen::step6: return renderStep6();
    }
    return {};
}

ViewNode OnboardingView::renderStep1() {
    const auto next = [this] { goToNextStep(); };
    auto eula = node(ViewKind::hstack, "step1.eula",
                     {text("step1.agreeing", "By using Quillory you are agreeing to our ", "Helvetica Neue", 12, "secondaryText"),
                      linkButton("step1.eulaLink", "EULA", 12, opener(services_.licenceAgreementPage))});
    eula.attrs.padding.bottom = 4;
    return column("step1", {spacedBelow(text("step1.welcome", "Welcome to Quillory", "Helvetica Neue Medium", 36), 42),
                            spacedBelow(text("step1.tagline", "Create custom keyboard shortcuts for anything", "Helvetica Neue", 18), 16),
                            spacedBelow(image("step1.icon", "AppIcon", 136), 52), spacer("step1.space"), std::move(eula),
                            bottomBar("step1", nullptr, {ctaButton("step1.continue", "Continue", false, next)})});
}

ViewNode OnboardingView::renderStep2() {
    auto* self = this;
    const auto next = [this] { goToNextStep(); };
    const auto previous = [this] { goToPreviousStep(); };
    const auto browserColumn = [&](ExtensionSupportedBrowser browser) {
        const bool chrome = browser == ExtensionSupportedBrowser::chrome;
        const std::string id = chrome ? "step2.chrome" : "step2.firefox";
        const bool connected = chrome ? hasChromeExtensionConnectivity() : hasFirefoxExtensionConnectivity();
        std::vector<ViewNode> icon{image(id + ".icon", chrome ? "Chrome Icon" : "Firefox Icon")};
        if (connected) icon.push_back(image(id + ".check", "circle-check"));
        auto iconStack = node(ViewKind::zstack, id + ".iconStack", std::move(icon));
        iconStack.attrs.alignment = platform::Alignment::bottomTrailing;
        auto column = node(ViewKind::vstack, id,
                    {std::move(iconStack),
                     ctaButton(id + ".install", connected ? "Installed" : "Install", isInstallButtonSecondary(browser),
                               [self, browser] { self->openExtensionStorePage(browser); })});
        column.attrs.spacing = stackSpacing;
        return column;
    };
    const bool anyConnected = hasChromeExtensionConnectivity() || hasFirefoxExtensionConnectivity();
    auto forward = anyConnected ? ctaButton("step2.continue", "Continue", false, next)
                                : ctaButton("step2.skip", "Skip", true, [self] { self->skipStep2(); }, 12);
    auto browsers = node(ViewKind::hstack, "step2.browsers",
                         {browserColumn(ExtensionSupportedBrowser::chrome), browserColumn(ExtensionSupportedBrowser::firefox)});
    browsers.attrs.spacing = stackSpacing;
    return column("step2", {spacedBelow(title("step2.title", "Quillory Browser Extensions"), 36),
                            spacedBelow(body("step2.text", "With the browser extensions, Quillory can see buttons, text fields, lists, and more.", 280), 12),
                            spacedBelow(std::move(browsers), 68), spacer("step2.space"),
                            bottomBar("step2", previous, {std::move(forward)})});
}

ViewNode OnboardingView::renderConfirmation() {
    auto* self = this;
    const auto next = [this] { goToNextStep(); };
    auto hint = node(ViewKind::hstack, "confirmation.hint",
                     {image("confirmation.info", "circle-info"),
                      text("confirmation.later", "You can find links to install them later in Preferences.", "Helvetica Neue", 14)});
    hint.attrs.spacing = stackSpacing;
    return column("confirmation",
                  {spacedBelow(title("confirmation.title", "Are you sure?"), 36),
                   spacedBelow(body("confirmation.text", "Quillory doesn't work as well on the web without an extension. (It's kinda like a PB&J sandwich without the jelly.)", 418), 12),
                   spacedBelow(image("confirmation.icon", "AppIcon"), 45), spacedBelow(std::move(hint), 52), spacer("confirmation.space"),
                   bottomBar("confirmation", nullptr,
                             {ctaButton("confirmation.goBack", "Go back", true, [self] { self->backFromConfirmation(); }, 12),
                              ctaButton("confirmation.continue", "Continue", false, next)})});
}

ViewNode OnboardingView::renderStep3() {
    const auto next = [this] { goToNextStep(); };
    const auto previous = [this] { goToPreviousStep(); };
    auto video = node(ViewKind::button, "step3.video", {image("step3.still", "YouTube Screencap")});
    video.attrs.buttonStyle = platform::ButtonStyle::plain;
    video.on.tap = opener(services_.videoPage);
    auto note = centred(text("step3.note", "This is the same video that's on the website.\nNo need to watch it again if you've already seen it.",
                     "Helvetica Neue", 14, "secondaryText", 375));
    return column("step3", {spacedBelow(title("step3.title", "Here's how it works"), 36), spacedBelow(std::move(video), 40),
                            spacedBelow(std::move(note), 12), spacer("step3.space"),
                            bottomBar("step3", previous, {ctaButton("step3.continue", "Continue", false, next)})});
}

ViewNode OnboardingView::renderStep4() {
    auto* self = this;
    const auto next = [this] { goToNextStep(); };
    const auto previous = [this] { goToPreviousStep(); };
    std::vector<ViewNode> children{spacedBelow(title("step4.title", "Some quick setup"), 36)};
    if (hasAXPermissions()) {
        children.push_back(spacedBelow(body("step4.success", "Successfully enabled Accessibility permissions!", 315), 12));
        // Here the permission is the desktop's accessibility bus, which a program joins only when it starts.
        children.push_back(spacedBelow(
            centred(text("step4.restartNote", "Applications that were already open must be restarted before Quillory can read them.",
                         "Helvetica Neue", 12, "secondaryText", 315)),
            8));
        children.push_back(spacedBelow(image("step4.successIcon", "Quillory Success Icon"), 50));
    } else {
        children.push_back(spacedBelow(
            body("step4.explanation", "You'll need to enable Accessibility so Quillory can record actions and recognize global hotkeys.", 315), 12));
        if (needsAccessibilitySettingsHint_)
            children.push_back(spacedBelow(
                centred(text("step4.settingsHint", "Turn on assistive technologies in your desktop's accessibility settings, then come back here.",
                             "Helvetica Neue", 12, "secondaryText", 315)),
                8));
        // Sized to the clip, so that the step keeps to its window's height.
        auto video = services_.videos && services_.bundle
                         ? VideoPlayerView{*services_.videos, *services_.bundle, stepNumber_ == 4, "step4.video"}.render()
                         : node(ViewKind::video, "step4.video");
        video.attrs.frame.width = permissionClipSize.width;
        video.attrs.frame.height = permissionClipSize.height;
        video.attrs.on = stepNumber_ == 4;
        auto mask = [](std::string id) {
            auto strip = node(ViewKind::spacer, std::move(id));
            strip.attrs.frame.width = 137;
            strip.attrs.background = "background";
            return strip;
        };
        auto strips = node(ViewKind::hstack, "step4.masks", {mask("step4.leftMask"), spacer("step4.maskSpace"), mask("step4.rightMask")});
        children.push_back(node(ViewKind::zstack, "step4.demo", {std::move(video), std::move(strips)}));
    }
    children.push_back(spacer("step4.space"));
    children.push_back(bottomBar("step4", previous,
                                 {hasAXPermissions() ? ctaButton("step4.continue", "Continue", false, next)
                                                     : ctaButton("step4.openSettings", "Open Accessibility Settings", false,
                                                                 [self] { self->openSecurityAndPrivacy(); })}));
    return column("step4", std::move(children));
}

ViewNode OnboardingView::renderStep5() {
    auto* self = this;
    const auto previous = [this] { goToPreviousStep(); };
    const auto choice = [self](std::string id, std::string label, std::string description, bool on, bool OnboardingView::*flag) {
        auto toggle = node(ViewKind::toggle, id + ".toggle");
        toggle.attrs.text = std::move(label);
        toggle.attrs.font = platform::FontSpec{"Helvetica Neue Medium", 14};
        toggle.attrs.on = on;
        toggle.on.toggle = [self, flag](bool value) {
            self->*flag = value;
            self->changed();
        };
        auto explain = node(ViewKind::button, id + ".description");
        explain.attrs.text = std::move(description);
        explain.attrs.font = platform::FontSpec{"Helvetica Neue", 14};
        explain.attrs.foreground = "tertiaryText";
        explain.attrs.buttonStyle = platform::ButtonStyle::plain;
        explain.attrs.padding.leading = 18;
        explain.attrs.padding.top = 4;
        explain.on.tap = [self, flag] {
            self->*flag = !(self->*flag);
            self->changed();
        };
        return std::vector<ViewNode>{std::move(toggle), std::move(explain)};
    };
    auto crash = choice("step5.crashReports", "Send anonymized crash reports", "This data helps us fix bugs and\nmake Quillory more stable.",
                        shouldSendCrashReports, &OnboardingView::shouldSendCrashReports);
    auto usage = choice("step5.usageData", "Send anonymized usage data", "This data helps us determine what\nto work on next based on usage.",
                        shouldSendUsageData, &OnboardingView::shouldSendUsageData);
    crash[0].attrs.padding.top = 32;
    usage[0].attrs.padding.top = 16;
    std::vector<ViewNode> toggles;
    for (auto* part : {&crash, &usage})
        for (auto& n : *part) toggles.push_back(std::move(n));
    auto choices = node(ViewKind::vstack, "step5.choices", std::move(toggles));
    choices.attrs.alignment = platform::Alignment::leading;
    choices.attrs.frame.width = 320;
    auto policyLink = linkButton("step5.policyLink", "Plain English Privacy Policy", 14, opener(services_.privacyPolicyPage));
    policyLink.attrs.padding.leading = 2;
    auto policy = node(ViewKind::hstack, "step5.policy",
                       {text("step5.learnMore", "You can learn more in our ", "Helvetica Neue", 14),
                        policyLink,
                        text("step5.period", ".", "Helvetica Neue", 14)});
    return column("step5", {spacedBelow(title("step5.title", "Your privacy is important"), 36),
                            spacedBelow(body("step5.neverLeaves", "Your Quillory data will never leave your computer without you explicitly sending it.", 303), 20),
                            spacedBelow(body("step5.sharing", "Sharing anonymized crash reports and basic usage data helps us improve Quillory.", 303), 12),
                            std::move(choices), spacedBelow(std::move(policy), 16), spacer("step5.space"),
                            bottomBar("step5", previous,
                                      {ctaButton("step5.continue", "Continue", false, [self] { self->savePrivacyChoices(); })})});
}

ViewNode OnboardingView::renderStep6() {
    auto* self = this;
    const auto previous = [this] { goToPreviousStep(); };
    auto toggle = node(ViewKind::toggle, "step6.launchAtLogin");
    toggle.attrs.text = "Launch Quillory on Login";
    toggle.attrs.font = platform::FontSpec{"Helvetica Neue Medium", 14};
    toggle.attrs.on = services_.shouldLaunchAtLogin && services_.shouldLaunchAtLogin();
    toggle.on.toggle = [self](bool on) {
        if (self->services_.setShouldLaunchAtLogin) self->services_.setShouldLaunchAtLogin(on);
        self->changed();
    };
    return column("step6", {spacedBelow(title("step6.title", "You're all set!"), 36),
                            spacedBelow(body("step6.menuBar", "Quillory lives in your tray.", 315), 30),
                            spacedBelow(body("step6.finish", "To finish, click Quillory's icon in the tray, then Open Quillory. Without a tray, start Quillory again.", 315), 8),
                            spacedBelow(image("step6.icon", "AppIcon", 136), 40), spacedBelow(std::move(toggle), 40),
                            spacer("step6.space"),
                            bottomBar("step6", previous,
                                      {ctaButton("step6.open", "Open Quillory", false, [self] { call(self->services_.openMainWindow); })})});
}

ViewNode OnboardingView::render() {
    std::vector<ViewNode> screens;
    for (const auto screen : {Screen::step1, Screen::step2, Screen::confirmation, Screen::step3, Screen::step4, Screen::step5, Screen::step6}) {
        auto n = renderScreen(screen);
        // The toolkit slides a screen in and out; one that waits off to a side is not drawn.
        n.attrs.hidden = offset(screen) != 0;
        n.attrs.transition = offset(screen) < 0 ? platform::Transition::moveFromLeading : platform::Transition::moveFromTrailing;
        screens.push_back(std::move(n));
    }
    auto stack = node(ViewKind::zstack, "onboarding", std::move(screens));
    stack.attrs.frame.maxWidth = platform::Frame::infinity;
    stack.attrs.frame.maxHeight = platform::Frame::infinity;
    stack.attrs.background = "background";
    stack.attrs.animation = platform::Animation{platform::AnimationCurve::easeInOut, 0.35};
    return stack;
}

} // namespace quillory
