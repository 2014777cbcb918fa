#pragma once

#include "model/AccessibilityApp.h"
#include "platform/AccessibilityTree.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillory {

namespace resolvable {
struct WindowIdentificationError {
    std::vector<platform::AXElement> matchingWindowElements;
};
struct SystemAttributeElementIdentificationError {
    std::vector<platform::AXElement> matchingElements;
};
struct ApplicationCouldntBeActivatedError {
    platform::RunningApp application;
};
struct TabNotOpen {
    std::string domain;
};
struct ApplicationNotRunning {
    AccessibilityApp app;
};
struct PageDidntLoadError {};
struct NoMatchingBrowserNodesFound {};
struct OriginalWindowSizeTooLargeForScreen {};
} // namespace resolvable

// A failure the user can put right on the spot, through the resolution prompt. Alternatives in declaration order.
struct UserResolvableError {
    using Case = std::variant<resolvable::WindowIdentificationError, resolvable::SystemAttributeElementIdentificationError,
                              resolvable::ApplicationCouldntBeActivatedError, resolvable::TabNotOpen,
                              resolvable::ApplicationNotRunning, resolvable::PageDidntLoadError,
                              resolvable::NoMatchingBrowserNodesFound,
                              resolvable::OriginalWindowSizeTooLargeForScreen>;
    Case value;

    // The case name, as analytics events carry it ("tabNotOpen", …).
    std::string_view caseName() const {
        static constexpr std::string_view names[] = {"windowIdentificationError",
                                                     "systemAttributeElementIdentificationError",
                                                     "applicationCouldntBeActivatedError",
                                                     "tabNotOpen",
                                                     "applicationNotRunning",
                                                     "pageDidntLoadError",
                                                     "noMatchingBrowserNodesFound",
                                                     "originalWindowSizeTooLargeForScreen"};
        return names[value.index()];
    }
    std::string description() const { return "UserResolvableError." + std::string(caseName()); }
};

namespace resolution {
struct WindowIdentified {
    platform::AXElement window;
};
struct ElementIdentified {
    platform::AXElement element;
};
struct NodeIdentified {
    std::int64_t nodeIndex = 0;
};
struct ApplicationLaunched {
    bool shouldLaunchAutomaticallyInFuture = false;
};
struct PageLoaded {};
struct ApplicationActivated {};
struct TabOpened {};
struct ActionSkipped {};
struct TryAgainToFindBrowserNode {};
struct ContinueWithoutResizingWindow {};
} // namespace resolution

// How the user said to continue after a prompt.
using UserResolvableErrorResolution =
    std::variant<resolution::WindowIdentified, resolution::ElementIdentified, resolution::NodeIdentified,
                 resolution::ApplicationLaunched, resolution::PageLoaded, resolution::ApplicationActivated,
                 resolution::TabOpened, resolution::ActionSkipped, resolution::TryAgainToFindBrowserNode,
                 resolution::ContinueWithoutResizingWindow>;

} // namespace quillory
