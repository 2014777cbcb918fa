#include "platform/sim/SimEventTaps.h"

namespace quillory::sim {

using platform::TapId;
using platform::TapVerdict;

SimEventTaps::SimEventTaps(DesktopModel& model) : model_(model) {}

std::optional<TapId> SimEventTaps::createTap(std::uint64_t typeMask, platform::TapCallback callback) {
    if (failNext_) {
        failNext_ = false;
        return std::nullopt;
    }
    return taps_.create(typeMask, std::move(callback));
}

void SimEventTaps::attachToMainRunLoop(TapId tap) {
    if (auto* t = taps_.find(tap)) t->attached = true;
}

void SimEventTaps::setEnabled(TapId tap, bool enabled) {
    if (auto* t = taps_.find(tap)) t->enabled = enabled;
}

bool SimEventTaps::isEnabled(TapId tap) const {
    auto* t = taps_.find(tap);
    return t && t->enabled;
}

bool SimEventTaps::isAttached(TapId tap) const {
    auto* t = taps_.find(tap);
    return t && t->attached;
}

std::vector<TapId> SimEventTaps::taps() const { return taps_.ids(); }

std::uint64_t SimEventTaps::mask(TapId tap) const {
    auto* t = taps_.find(tap);
    return t ? t->mask : 0;
}

void SimEventTaps::setSwallowableKeys(std::vector<platform::KeyChord> keys) { swallowableKeys_ = std::move(keys); }

void SimEventTaps::setSwallowingAllKeys(bool on) { swallowingAllKeysCalls_.push_back(on); }

void SimEventTaps::failNextTapCreation() { failNext_ = true; }

void SimEventTaps::disableTap(TapId tap, TapDisableCause cause) {
    auto* t = taps_.find(tap);
    if (!t) return;
    t->enabled = false;
    platform::RawEvent notice;
    notice.type = cause == TapDisableCause::timeout ? platform::EventType::tapDisabledByTimeout : platform::EventType::tapDisabledByUserInput;
    notice.location = model_.pointer;
    model_.loop.post([this, tap, notice] {
        auto* target = taps_.find(tap);
        if (!target || !target->attached) return;
        auto callback = target->callback;
        InputLogEntry entry{notice, false, {}, false, std::nullopt};
        entry.verdicts.emplace_back(tap, callback(notice));
        log_.push_back(std::move(entry));
    });
}

const InputLogEntry& SimEventTaps::deliver(const platform::RawEvent& event, const std::u16string& unicode, bool synthetic) {
    InputLogEntry entry{event, synthetic, {}, false, std::nullopt};
    bool mouse = platform::isMouseButtonEvent(event.type);
    for (auto id : taps_.ids()) {
        auto callback = taps_.receiver(id, event.type);
        if (!callback) continue;
        auto verdict = (*callback)(event);
        entry.verdicts.emplace_back(id, verdict);
        if (verdict == TapVerdict::swallow && !mouse) {
            entry.swallowed = true;
            break;
        }
    }
    if (!entry.swallowed) entry.receiver = model_.deliverToApp(event, unicode, synthetic);
    log_.push_back(std::move(entry));
    return log_.back();
}

} // namespace quillory::sim
