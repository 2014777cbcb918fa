#pragma once

// The main view's state, shared by the files that make up ContentView.

#include "core/Subscription.h"
#include "core/SubscriptionSet.h"
#include "ui/main/ContentView.h"
#include "ui/main/QuickLauncher.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace quillory {

struct ContentView::DirectRun {
    std::function<void(RunEnd)> whenRunEnds;
    bool started = false;
};

struct ContentView::State {
    MacroRecorder& macroRecorder;
    MacroRunner& macroRunner;
    Store& store;
    ElementClickRecorder& elementClickRecorder;
    Services services;
    MainWindowController* windowController = nullptr;

    bool hasBeenSetUp = false;
    ModifierSet activeModifiers;
    SubscriptionSet subscriberStorage;
    std::unique_ptr<QuickLauncher> quickLauncherDelegate;
    std::shared_ptr<platform::QuickOpenWindow> quickLauncher;
    std::optional<platform::RunningApp> activeAppWhenQuickLauncherOpened;
    Subscription eventMonitor;
    // Bumped whenever the window becomes a bar: a minimum-size reset scheduled before then does nothing.
    std::uint64_t barGeneration = 0;

    // The run under way, captured at its start: its logs are written on it, whatever is selected meanwhile.
    std::weak_ptr<Macro> runningMacro;
    // The direct caller waiting for the run under way, with the failure's message once there is one.
    std::function<void(RunEnd)> whenRunEnds;
    std::optional<std::string> stopMessage;

    // Macros already warned, this launch, that their Apple Shortcuts steps cannot run.
    std::set<Uuid> warnedAboutShortcuts;

    // The message texts of the notices shown and not yet answered.
    std::set<std::string> openNotices;

    // The detail pane's services, header and step editor, which live across renders; none without the date
    // detector and locale settings the pane reads.
    std::unique_ptr<DetailParts> detailParts;

    // Lets timers and queued work find out that the view is gone.
    std::shared_ptr<ContentView*> self;
};

} // namespace quillory
