#pragma once

#include "core/Clock.h"
#include "platform/EventTapHost.h"
#include "platform/TapRegistry.h"
#include "platform/x11/GLibDispatcher.h"
#include "platform/x11/KeyCompose.h"
#include "platform/x11/ServerClock.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11KeyboardLayout.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace quillory::x11 {

// Taps over a connection of their own. Listening uses XInput2 raw events on the root window and XKB state changes
// (for the modifier flags); the verdict of a callback counts only for the swallowable keys, which are grabbed
// passively and synchronously: on their press the callbacks decide, and the press is then either kept from the
// applications or replayed to the focused one unchanged. While every key is swallowable the whole keyboard is
// grabbed.
//
// A watcher thread reads the connection and hands each event to the main queue, stamped with the server's time
// and the pointer's place when it was read. It also holds the answer limit: a grabbed press the callbacks have
// not answered within it is replayed by the watcher, whatever the main loop is doing, and every tap that had not
// answered by then is switched off and handed the "tapDisabledByTimeout" notice, as the system does with a slow
// tap. A swallowable press whose grab cannot fire (another client holds the keyboard) reaches the callbacks from
// its raw event, as a pass-on.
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

    // Time spent in the main queue on each event before and after its callbacks, for the benchmark: the cost of
    // the tap itself, callbacks excluded, and a grabbed press's time from reading to its answer to the server.
    struct Costs {
        std::vector<double> perEventMicros, pressToAnswerMicros;
    };
    void measureCosts(Costs* costs) { costs_ = costs; }

private:
    // An event as the watcher read it.
    struct Incoming {
        XEvent event{};          // core and XKB events whole
        int rawType = 0;         // XInput2 raw events: type, key or button, server time
        unsigned detail = 0;
        Time time = 0;
        Point location;
        SystemTime at;           // when it happened, from the server's time
        std::chrono::steady_clock::time_point readAt;
    };
    struct Pending {
        Time time;
        std::chrono::steady_clock::time_point deadline;
        bool replayed = false;
    };

    X11EventTapHost(GLibDispatcher& dispatcher, std::unique_ptr<X11Connection> connection, int xinputOpcode, int xkbEventBase);
    void watch();
    void read(XEvent& event);
    bool grabWillDeliver(unsigned xKeyCode, Time time);
    void replayOverdue();
    void wake();
    void post(Incoming incoming);
    SystemTime serverTimeToWall(Time time, std::chrono::steady_clock::time_point readAt, SystemTime wallAt);

    void handle(Incoming& incoming);
    void handleRaw(const Incoming& incoming);
    void handleGrabbedPress(const Incoming& incoming);
    // False when the press is held back inside a dead-key sequence; a press that ends one carries its character.
    bool composed(platform::RawEvent& press, unsigned xKeyCode);
    void releaseHeldBack();
    // Runs the event through the taps; true when one swallowed it. Past `deadline`, a tap whose callback returns
    // is switched off and told instead.
    bool deliver(platform::RawEvent event, std::optional<std::chrono::steady_clock::time_point> deadline = {});
    void timedOut(platform::TapId id, Point at);
    bool listening() const;
    void updateGrabs();
    void ungrabAll();

    GLibDispatcher& dispatcher_;
    std::unique_ptr<X11Connection> connection_;
    int xinputOpcode_;
    int xkbEventBase_;
    platform::TapRegistry taps_;
    // The layout as this connection sees it: characters of key presses, and the keys of the swallowable chords.
    std::unique_ptr<X11KeyboardLayout> layout_;
    // Each swallowable chord with the name of its key when it was named, so that it follows its key to a new
    // place when the layout changes.
    std::vector<std::pair<platform::KeyChord, std::optional<std::string>>> swallowable_;
    std::vector<std::pair<unsigned, unsigned>> grabbed_; // (X key code, modifier mask) without lock variants
    bool swallowAll_ = false, keyboardGrabbed_ = false;
    unsigned xkbMods_ = 0;
    std::uint64_t flags_ = 0;
    // Click counting, as the system's click state.
    std::int64_t eventNumber_ = 0, clickState_ = 0;
    unsigned lastButton_ = 0;
    Time lastPressTime_ = 0;
    Point lastPressAt_;
    // Dead-key sequences as the applications' input method follows them: the presses held back, and the keys
    // whose releases go with them.
    std::unique_ptr<KeyCompose> compose_;
    std::vector<platform::RawEvent> heldBack_;
    std::set<unsigned> heldBackReleases_;
    Costs* costs_ = nullptr;
    std::chrono::steady_clock::duration inCallbacks_{};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    // Shared with the watcher.
    std::mutex mutex_;
    std::set<unsigned> grabbedCodes_;
    bool keyboardHeld_ = false;
    std::deque<Pending> pending_;
    // Watcher only.
    Point pointer_;
    bool pointerMoved_ = true;
    ServerClock serverClock_;
    int wakeRead_ = -1, wakeWrite_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread watcher_;
};

} // namespace quillory::x11
