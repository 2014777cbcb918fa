#pragma once

#include "core/Queue.h"
#include "core/Subject.h"
#include "core/Subscription.h"
#include "model/AccessibilityApp.h"
#include "platform/Types.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

namespace platform {
class Bundle;
class Workspace;
struct RunningApp;
} // namespace platform

class LogSink;

// A running application as the program names it; none when it lacks a name or a bundle identifier.
std::optional<AccessibilityApp> applicationOf(const platform::RunningApp& running);

// The application services built on the workspace: what is frontmost and running, a notice when that list
// changes, the identifier of a bundle on disk, and opening an address with a given application.
class AccessibilityAppWorkspace {
public:
    AccessibilityAppWorkspace(platform::Workspace& workspace, const platform::Bundle& bundle, LogSink& log,
                              Queue& mainQueue);

    // None when nothing is frontmost or it lacks a name or an identifier.
    std::optional<AccessibilityApp> frontmost() const;
    // The regular applications with both texts, sorted stably by user-visible name (code points after
    // canonical normalisation, so upper case sorts before lower case).
    std::vector<AccessibilityApp> runningApps() const;
    // Sent once per change of the running applications, from first use on. The workspace may report changes on
    // any thread; they are sent on the main queue, because subjects belong to one queue.
    const Subject<void>& runningAppsChanged();
    // CFBundleIdentifier of <bundle>/Contents/Info.plist; none when unreadable.
    std::optional<std::string> bundleIdentifier(const platform::Path& ofAppAt) const;
    // Opens the address with the application of that identifier, or with the default handler when it is not
    // installed. Neither waits for nor reports the outcome.
    void openURL(const platform::Url& url, std::string_view bundleIdentifier);

private:
    platform::Workspace& workspace_;
    const platform::Bundle& bundle_;
    LogSink& log_;
    Queue& mainQueue_;
    Subject<void> runningAppsChanged_;
    Subscription observation_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace quillory
