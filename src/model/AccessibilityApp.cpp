#include "model/AccessibilityApp.h"

#include "model/Localized.h"

namespace quillory {

namespace {
constexpr std::string_view chromeBundleIdentifier = "com.google.Chrome";
constexpr std::string_view menuBarBundleIdentifier = "com.apple.systemuiserver";
} // namespace

std::string AccessibilityApp::userVisibleName() const {
    if (bundleIdentifier == chromeBundleIdentifier) return localized("Chrome", "User visible localized name");
    if (bundleIdentifier == menuBarBundleIdentifier) return localized("the menu bar", "AccessibilityApp name");
    return localizedName;
}

boost::json::object AccessibilityApp::toJson() const {
    return json::ObjectWriter().add("localizedName", localizedName).add("bundleIdentifier", bundleIdentifier).take();
}

std::expected<AccessibilityApp, json::JsonError> AccessibilityApp::fromJson(const boost::json::value& value) {
    json::ObjectReader reader(value);
    auto name = reader.required<std::string>("localizedName");
    auto identifier = reader.required<std::string>("bundleIdentifier");
    return reader.finish([&] { return AccessibilityApp{std::move(name), std::move(identifier)}; });
}

const AccessibilityApp& AccessibilityApp::menuBar() {
    static const AccessibilityApp app{localized("the menu bar", "AccessibilityApp name"),
                                      std::string(menuBarBundleIdentifier)};
    return app;
}

const AccessibilityApp& AccessibilityApp::systemPreferences() {
    static const AccessibilityApp app{localized("System Preferences", "AccessibilityApp name"),
                                      "com.apple.systempreferences"};
    return app;
}

AccessibilityApp AccessibilityApp::appleMenuBar(std::string_view ownBundleIdentifier) {
    auto lastDot = ownBundleIdentifier.rfind('.');
    auto prefix = lastDot == std::string_view::npos ? ownBundleIdentifier : ownBundleIdentifier.substr(0, lastDot);
    return AccessibilityApp{localized("the menu bar", "AccessibilityApp name"),
                            std::string(prefix) + ".AppleMenuBarFauxApp"};
}

} // namespace quillory
