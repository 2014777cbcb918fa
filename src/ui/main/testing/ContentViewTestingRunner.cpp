// The runner's half of the main view's test harness.

#include "runner/testing/RunnerHarnessTesting.h"
#include "ui/main/testing/ContentViewTesting.h"

namespace quillory::testing {

struct ContentViewHarness::Running : RunnerHarness {};

RunnerHarness& ContentViewHarness::running() { return *running_; }
MacroRunner& ContentViewHarness::runner() { return running_->runner; }

// Everything else waits for the desktop, which this half holds.
ContentViewHarness::ContentViewHarness(bool withEditor)
    : running_(std::make_shared<Running>()),
      desk(running_->desk),
      loop(running_->desk.loop()),
      alerts(running_->alerts),
      log(running_->log),
      localizer(running_->localizer),
      eventListener(running_->eventListener) {
    desk.defaults().set("hasBeenLaunchedBefore-2", true);
    desk.accessibility().setTrusted(true);
    makeRecorders();
    if (withEditor)
        editorServices = std::make_shared<MacroDetailWebViewServices>(MacroDetailWebViewServices{
            desk.webViews(), desk.panels(), editorBundle, loop, loop, locale, storeHarness.registry, storeHarness.undo,
            *store, log, storeHarness.commands, eventListener, appleScripts});
    view = std::make_unique<ContentView>(recorder(), runner(), *store, clickRecorder(), services());
    view->setWindowController(&controller);
    running_->stored = store->macros.get();
    loop.runUntilIdle();
}

ContentViewHarness::~ContentViewHarness() {
    view.reset();
    recorders_.reset();
}

} // namespace quillory::testing
