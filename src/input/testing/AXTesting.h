#pragma once

// Small simulated desktops for the Accessibility helpers' tests.

#include "input/AXUIElement.h"
#include "platform/sim/SimDesktop.h"
#include "model/testing/RecordingLogTesting.h"

#include <string>
#include <vector>

namespace quillory::axtest {

// The names every Accessibility helper test uses.
namespace names {
using platform::AXElement;
using platform::AXError;
using sim::SimDesktop;
using sim::SimElement;
namespace ax = AXUIElement;
} // namespace names

inline sim::AppSpec runningApp(std::string bundleId, std::string name) {
    sim::AppSpec spec;
    spec.bundleId = std::move(bundleId);
    spec.name = std::move(name);
    spec.running = true;
    return spec;
}

// A password field in the application's window, with the keyboard focus.
inline platform::AXElement focusedPasswordField(sim::SimDesktop& desk, const std::string& bundleId) {
    auto app = desk.app(bundleId);
    auto& tree = desk.accessibility();
    auto field = tree.createElement(app.index(), app.element(), "AXTextField");
    tree.setValue(field, "AXSubrole", std::string("AXSecureTextField"));
    (void)tree.setAttribute(field, "AXFocused", true);
    return field;
}

} // namespace quillory::axtest
