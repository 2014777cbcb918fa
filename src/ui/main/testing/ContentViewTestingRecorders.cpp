// The recorders' half of the main view's test harness.

#include "recording/ElementClickRecorder.h"
#include "recording/MacroRecorder.h"
#include "ui/main/testing/ContentViewTesting.h"

namespace quillory::testing {

struct ContentViewHarness::Recorders {
    explicit Recorders(ContentViewHarness& h)
        : shiftedCharacters(h.desk.keyboardLayout()),
          reducer{nullptr,
                  locale,
                  h.log,
                  h.desk.bundle().bundleIdentifier(),
                  [] { return KeyboardShortcutAction::defaultGlobalKeyboardShortcuts(); },
                  h.desk.keyboardLayout(),
                  shiftedCharacters},
          recorder({
              .store = *h.store,
              .saver = *h.store,
              .systemEvents = h.eventListener,
              .browserEvents = h.browserEvents,
              .accessibility = h.desk.accessibility(),
              .workspace = h.desk.workspace(),
              .windowList = h.desk.windowList(),
              .clock = h.loop,
              .mainQueue = h.loop,
              .backgroundQueue = h.loop,
              .log = h.log,
              .reducer = reducer,
              .steps = h.steps,
              .growCompactWindow = [&h](const Macro& macro) { h.view->growCompactWindow(macro); },
          }),
          clickRecorder({h.eventListener, h.browserEvents, h.loop, h.loop, reducer,
                         MacroContext{h.loop, *h.store, h.storeHarness.undo, &h.log}}) {}

    LocaleSettings locale;
    ShiftedCharacterMap shiftedCharacters;
    EventReducer::Services reducer;
    MacroRecorder recorder;
    ElementClickRecorder clickRecorder;
};

void ContentViewHarness::makeRecorders() { recorders_ = std::make_shared<Recorders>(*this); }
MacroRecorder& ContentViewHarness::recorder() { return recorders_->recorder; }
ElementClickRecorder& ContentViewHarness::clickRecorder() { return recorders_->clickRecorder; }

} // namespace quillory::testing
