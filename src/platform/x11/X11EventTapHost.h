#pragma once

#include "core/Queue.h"
#include "platform/EventTapHost.h"
#include "platform/TapRegistry.h"
#include "platform/x11/GLibDispatcher.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11KeyboardLayout.h"

#include <chrono>
#include <memory>
#include <vector>

namespace quillory::x11 {

// Taps over a connection of their own. Listening uses XInput2 raw events on the root window and XKB state changes
// (for the modifier flags); the verdict of a callback counts only for the swallowable keys, which are grabbed
// passively and synchronously: on their press the callbacks decide, and the press is then either kept from the
// applications or replayed to the focused one unchanged. While every key is swallowable the whole keyboard is
// grabbed. A callback that takes longer than the time-out gets its press replayed, its tap is switched off and
// handed the "tapDisabledByTimeout" notice, as the system does with a slow tap.
class X11EventTapHost final : public platform::EventTapHost {
public:
    // None without a display or without XInput2 2.1 and XKB.
    static std::unique_ptr<X11EventTapHost> create(GLibDispatcher& dispatcher, const char* displayName = nullptr);
    ~X11EventTapHost() override;

    std::optional<platform::TapId> createTap(std::uint64_t typeMask, platform::TapCallback callback) override;
    void attachToMainRunLoop(platform::TapId tap) override;
    void setEnabled(platform::TapId tap, bool enabled) override;
    bool isEnabled(platform::TapId tap) const override;
    void setSwallowableKeys(std::vector<platform::KeyChord> keys) override;
    void setSwallowingAllKeys(bool on) override;

    static constexpr std::chrono::milliseconds answerLimit{1000};
    static constexpr std::chrono::milliseconds doubleClickInterval{500};

private:
    X11EventTapHost(GLibDispatcher& dispatcher, std::unique_ptr<X11Connection> connection, int xinputOpcode, int xkbEventBase);
    void handle(XEvent& event);
    void handleRaw(int type, const void* raw);
    void handleGrabbedPress(const XKeyEvent& key);
    // Runs the event through the taps; true when one swallowed it.
    bool deliver(platform::RawEvent event);
    bool listening() const;
    void updateGrabs();
    void ungrabAll();
    bool isSwallowable(unsigned xKeyCode) const;

    GLibDispatcher& dispatcher_;
    std::unique_ptr<X11Connection> connection_;
    int xinputOpcode_;
    int xkbEventBase_;
    Subscription source_, handler_;
    platform::TapRegistry taps_;
    // The layout as this connection sees it: characters of key presses, and the keys of the swallowable chords.
    std::unique_ptr<X11KeyboardLayout> layout_;
    // Each swallowable chord with the name of its key when it was named, so that it follows its key to a new
    // place when the layout changes.
    std::vector<std::pair<platform::KeyChord, std::optional<std::string>>> swallowable_;
    unsigned xkbMods_ = 0;
    std::vector<std::pair<unsigned, unsigned>> grabbed_; // (X key code, modifier mask) without lock variants
    bool swallowAll_ = false, keyboardGrabbed_ = false;
    std::uint64_t flags_ = 0;
    // Click counting, as the system's click state.
    std::int64_t eventNumber_ = 0, clickState_ = 0;
    unsigned lastButton_ = 0;
    Time lastPressTime_ = 0;
    Point lastPressAt_;
};

} // namespace quillory::x11
