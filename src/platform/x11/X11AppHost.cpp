#include "platform/x11/X11AppHost.h"

namespace quillory::x11 {

namespace EventType = platform::EventType;

X11AppHost::X11AppHost(std::vector<std::string> arguments, X11Connection& connection, platform::Workspace& workspace,
                       platform::EventTapHost& taps, platform::KeyboardLayout& layout, RunLoop& mainQueue)
    : arguments_(std::move(arguments)), connection_(connection), workspace_(workspace), taps_(taps), layout_(layout),
      mainQueue_(mainQueue) {
    active_ = frontmost();
    activations_ = workspace_.onDidActivate([this](const platform::RunningApp& app) {
        const bool wasActive = std::exchange(active_, app.pid == self_);
        if (!wasActive || active_) return;
        for (auto [id, fn] : std::vector(resignObservers_)) fn();
    });
}

X11AppHost::~X11AppHost() {
    *alive_ = false;
    if (tap_) taps_.setEnabled(*tap_, false);
}

bool X11AppHost::frontmost() {
    auto front = workspace_.frontmostApplication();
    return front && front->pid == self_;
}

void X11AppHost::activateSelf(bool ignoringOtherApps) { workspace_.activate(self_, ignoringOtherApps); }

void X11AppHost::terminate() { mainQueue_.stop(); }

void X11AppHost::beep() {
    ++beeps_;
    XBell(connection_.display(), 0);
    XFlush(connection_.display());
}

Subscription X11AppHost::onWillResignActive(std::function<void()> fn) {
    const auto id = nextId_++;
    resignObservers_.emplace_back(id, std::move(fn));
    return Subscription([this, id, alive = alive_] {
        if (*alive) std::erase_if(resignObservers_, [id](const auto& entry) { return entry.first == id; });
    });
}

Subscription X11AppHost::addLocalMonitor(platform::EventKinds kinds,
                                         std::function<std::optional<platform::LocalEvent>(const platform::LocalEvent&)> monitor) {
    const auto id = nextId_++;
    monitors_.push_back({id, kinds, std::move(monitor)});
    if (!tap_) {
        const auto mask = platform::eventMaskBit(EventType::keyDown) | platform::eventMaskBit(EventType::keyUp) |
                          platform::eventMaskBit(EventType::flagsChanged);
        tap_ = taps_.createTap(mask, [this](const platform::RawEvent& raw) {
            if (!frontmost()) return platform::TapVerdict::pass;
            platform::LocalEvent event{raw.type, static_cast<std::uint16_t>(raw.keyCode), raw.flags, {}, raw.location};
            if (raw.type != EventType::flagsChanged)
                event.characters = layout_.character(event.keyCode, raw.flags).value_or("");
            for (auto& m : std::vector(monitors_))
                if (m.kinds & platform::eventMaskBit(raw.type)) m.fn(event);
            return platform::TapVerdict::pass;
        });
        if (tap_) taps_.attachToMainRunLoop(*tap_);
    }
    if (tap_) taps_.setEnabled(*tap_, true);
    return Subscription([this, id, alive = alive_] {
        if (!*alive) return;
        std::erase_if(monitors_, [id](const Monitor& m) { return m.id == id; });
        if (monitors_.empty() && tap_) taps_.setEnabled(*tap_, false);
    });
}

} // namespace quillory::x11
