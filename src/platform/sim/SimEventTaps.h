#pragma once

#include "platform/EventTapHost.h"
#include "platform/TapRegistry.h"
#include "platform/sim/DesktopModel.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillory::sim {

enum class TapDisableCause { timeout, userInput };

// One input event as the taps and the apps saw it.
struct InputLogEntry {
    platform::RawEvent event;
    bool synthetic = false;
    std::vector<std::pair<platform::TapId, platform::TapVerdict>> verdicts; // each tap that saw it, in order
    bool swallowed = false;
    std::optional<platform::Pid> receiver; // the app it reached
};

// The input taps. Events pass the taps in creation order; a key or flags event that a tap swallows goes no
// further. A mouse event always reaches its app, whatever the verdicts.
class SimEventTaps final : public platform::EventTapHost {
public:
    explicit SimEventTaps(DesktopModel& model);

    std::optional<platform::TapId> createTap(std::uint64_t typeMask, platform::TapCallback callback) override;
    void attachToMainRunLoop(platform::TapId tap) override;
    void setEnabled(platform::TapId tap, bool enabled) override;
    bool isEnabled(platform::TapId tap) const override;
    // Every event can be swallowed here, so these are only noted, for tests of their callers.
    void setSwallowableKeys(std::vector<platform::KeyChord> keys) override;
    void setSwallowingAllKeys(bool on) override;

    void failNextTapCreation();
    // Switches the tap off as the system does, then hands it the matching tap-disabled notice (as a main-queue task).
    void disableTap(platform::TapId tap, TapDisableCause cause);
    bool isAttached(platform::TapId tap) const;
    std::vector<platform::TapId> taps() const;
    std::uint64_t mask(platform::TapId tap) const;

    // Runs one event through the taps and on to its app, synchronously; the caller is a main-queue task.
    const InputLogEntry& deliver(const platform::RawEvent& event, const std::u16string& unicode, bool synthetic);
    const std::vector<InputLogEntry>& inputLog() const { return log_; }
    void clearInputLog() { log_.clear(); }
    // What the last calls named: the swallowable keys, and every swallowing-all switch in order.
    const std::vector<platform::KeyChord>& namedSwallowableKeys() const { return swallowableKeys_; }
    const std::vector<bool>& swallowingAllKeysCalls() const { return swallowingAllKeysCalls_; }

private:
    DesktopModel& model_;
    platform::TapRegistry taps_;
    bool failNext_ = false;
    std::vector<InputLogEntry> log_;
    std::vector<platform::KeyChord> swallowableKeys_;
    std::vector<bool> swallowingAllKeysCalls_;
};

} // namespace quillory::sim
