#include "ui/main/ContentView.h"

namespace quillory {

struct ContentView::State {
    MacroRecorder& macroRecorder;
    MacroRunner& macroRunner;
    Store& store;
    ElementClickRecorder& elementClickRecorder;
    Services services;
    MainWindowController* windowController = nullptr;
};

ContentView::ContentView(MacroRecorder& macroRecorder, MacroRunner& macroRunner, Store& store,
                         ElementClickRecorder& elementClickRecorder, Services services)
    : state_(std::make_unique<State>(State{macroRecorder, macroRunner, store, elementClickRecorder, std::move(services)})) {}

ContentView::~ContentView() = default;

void ContentView::setWindowController(MainWindowController* controller) { state_->windowController = controller; }

void ContentView::setUp() {}

void ContentView::handleCommand(const KeyboardShortcutAction&) {}

platform::ViewNode ContentView::render() const { return {}; }

} // namespace quillory
