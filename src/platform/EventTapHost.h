#pragma once

#include "core/Clock.h"
#include "platform/RawEvent.h"
#include "platform/Types.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillory::platform {

enum class TapVerdict { pass, swallow };

// A key and the modifier flags it is pressed with (Caps Lock aside).
struct KeyChord {
    std::uint16_t keyCode = 0;
    std::uint64_t flags = 0;
    friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

using TapId = std::int64_t;
using TapCallback = std::function<TapVerdict(const RawEvent&)>;

// System-wide input taps. A tap sees events only once it is attached to the main run loop and enabled;
// its callback runs on the main queue, inside the delivery of the event.
class EventTapHost {
public:
    virtual ~EventTapHost() = default;
    // None when the system refuses the tap (for example without input-monitoring rights).
    virtual std::optional<TapId> createTap(std::uint64_t typeMask, TapCallback callback) = 0;
    // Attaching twice changes nothing.
    virtual void attachToMainRunLoop(TapId tap) = 0;
    virtual void setEnabled(TapId tap, bool enabled) = 0;
    virtual bool isEnabled(TapId tap) const = 0;

    // Where the system cannot take back a key it has already delivered (X11), a callback can swallow only the
    // keys named here beforehand: the hotkeys and Escape, named by their owner whenever they change. Other keys
    // are seen and pass whatever the verdict. Where every event can be swallowed this does nothing.
    virtual void setSwallowableKeys(std::vector<KeyChord> keys) { (void)keys; }
    // While on, every key press is taken from the applications (an exclusive callback is installed).
    virtual void setSwallowingAllKeys(bool on) { (void)on; }
};

} // namespace quillory::platform
