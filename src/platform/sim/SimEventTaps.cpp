#include "platform/sim/SimEventTaps.h"

namespace quillory::sim {

using platform::TapId;
using platform::TapVerdict;

SimEventTaps::SimEventTaps(DesktopModel& model) : model_(model) {}

SimEventTaps::Tap* SimEventTaps::find(TapId id) {
    for (auto& tap : taps_)
        if (tap.id == id) return &tap;
    return nullptr;
}

const SimEventTaps::Tap* SimEventTaps::find(TapId id) const {
    for (auto& tap : taps_)
        if (tap.id == id) return &tap;
    return nullptr;
}

std::optional<TapId> SimEventTaps::createTap(std::uint64_t typeMask, platform::TapCallback callback) {
    if (failNext_ || !callback) {
        failNext_ = false;
        return std::nullopt;
    }
    taps_.push_back({nextId_, typeMask, std::move(callback), false, true});
    return nextId_++;
}

void SimEventTaps::attachToMainRunLoop(TapId tap) {
    if (auto* t = find(tap)) t->attached = true;
}

void SimEventTaps::setEnabled(TapId tap, bool enabled) {
    if (auto* t = find(tap)) t->enabled = enabled;
}

bool SimEventTaps::isEnabled(TapId tap) const {
    auto* t = find(tap);
    return t && t->enabled;
}

bool SimEventTaps::isAttached(TapId tap) const {
    auto* t = find(tap);
    return t && t->attached;
}

std::vector<TapId> SimEventTaps::taps() const {
    std::vector<TapId> out;
    for (auto& tap : taps_) out.push_back(tap.id);
    return out;
}

std::uint64_t SimEventTaps::mask(TapId tap) const {
    auto* t = find(tap);
    return t ? t->mask : 0;
}

void SimEventTaps::failNextTapCreation() { failNext_ = true; }

void SimEventTaps::disableTap(TapId tap, TapDisableCause cause) {
    auto* t = find(tap);
    if (!t) return;
    t->enabled = false;
    platform::RawEvent notice;
    notice.type = cause == TapDisableCause::timeout ? platform::EventType::tapDisabledByTimeout : platform::EventType::tapDisabledByUserInput;
    notice.location = model_.pointer;
    model_.loop.post([this, tap, notice] {
        auto* target = find(tap);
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
    auto bit = platform::eventMaskBit(event.type);
    // Ids, not references: a callback may create taps and so move the list.
    for (auto id : taps()) {
        auto* tap = find(id);
        if (!tap || !tap->attached || !tap->enabled || (tap->mask & bit) == 0) continue;
        auto callback = tap->callback;
        auto verdict = callback(event);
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
