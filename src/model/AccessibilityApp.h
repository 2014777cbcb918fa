#pragma once

#include "core/Json.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <expected>
#include <string>
#include <string_view>

namespace quillory {

// How the program names an application. The bundle identifier is its identity.
struct AccessibilityApp {
    std::string localizedName;
    std::string bundleIdentifier;

    // Names play no part: ("Chrome", "com.google.Chrome") equals ("Google Chrome", "com.google.Chrome").
    friend bool operator==(const AccessibilityApp& a, const AccessibilityApp& b) {
        return a.bundleIdentifier == b.bundleIdentifier;
    }

    // The name shown to users: "Chrome" for Google Chrome, "the menu bar" for the menu bar, else the stored name.
    std::string userVisibleName() const;

    boost::json::object toJson() const;
    // Both texts are required; other keys are ignored.
    static std::expected<AccessibilityApp, json::JsonError> fromJson(const boost::json::value& value);

    // The menu bar, treated as an application.
    static const AccessibilityApp& menuBar();
    // What preference panes are reported as.
    static const AccessibilityApp& systemPreferences();
    // The Apple menu, which belongs to no application. Its identifier is made from the program's own bundle
    // identifier without its last component, followed by ".AppleMenuBarFauxApp"; no installed application has it.
    static AccessibilityApp appleMenuBar(std::string_view ownBundleIdentifier);
};

} // namespace quillory
