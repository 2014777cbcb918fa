#include "input/ActiveAppListener.h"

namespace quillory {

void ActiveAppListener::startListening() {
    subscriberStorage_ += workspace_.onDidActivate([this](const platform::RunningApp& app) {
        if (!app.bundleId) return;
        for (auto browser : allExtensionSupportedBrowsers)
            if (*app.bundleId == applicationOf(browser).bundleIdentifier) lastActive_ = browser;
    });
}

} // namespace quillory
