#include "platform/x11/X11Desktop.h"

#include <X11/extensions/XTest.h>

namespace quillory::x11 {

std::unique_ptr<X11Desktop> X11Desktop::open(GLibDispatcher& dispatcher, std::vector<std::string> arguments, const char* displayName) {
    auto connection = X11Connection::open(displayName);
    if (!connection) return nullptr;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(connection->display(), &event, &error, &major, &minor)) return nullptr;
    auto taps = X11EventTapHost::create(dispatcher, displayName);
    if (!taps) return nullptr;
    std::unique_ptr<X11Desktop> desktop(new X11Desktop());
    auto& d = *desktop;
    d.connection_ = std::move(connection);
    d.taps_ = std::move(taps);
    d.layout_ = std::make_unique<X11KeyboardLayout>(*d.connection_);
    d.poster_ = std::make_unique<X11EventPoster>(*d.connection_, *d.layout_, dispatcher.mainQueue());
    d.screens_ = std::make_unique<X11Screens>(*d.connection_);
    d.input_ = std::make_unique<X11InputState>(*d.connection_, *d.screens_);
    d.windows_ = std::make_unique<X11WindowList>(*d.connection_, d.entries_);
    d.workspace_ = std::make_unique<X11Workspace>(*d.connection_, dispatcher, d.entries_);
    d.pasteboard_ = std::make_unique<X11Pasteboard>(*d.connection_);
    d.appHost_ = std::make_unique<X11AppHost>(std::move(arguments), *d.connection_, *d.workspace_, *d.taps_, *d.layout_, dispatcher.mainQueue());
    d.source_ = d.connection_->attach(dispatcher);
    return desktop;
}

} // namespace quillory::x11
