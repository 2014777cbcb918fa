#pragma once

#include "platform/EventTapHost.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quillory::platform {

// The taps of one host and their switches, in creation order; what every EventTapHost keeps alike.
class TapRegistry {
public:
    struct Tap {
        TapId id = 0;
        std::uint64_t mask = 0;
        TapCallback callback;
        bool attached = false, enabled = true;
    };

    std::optional<TapId> create(std::uint64_t typeMask, TapCallback callback) {
        if (!callback) return std::nullopt;
        taps_.push_back({nextId_, typeMask, std::move(callback), false, true});
        return nextId_++;
    }
    Tap* find(TapId id) {
        for (auto& tap : taps_)
            if (tap.id == id) return &tap;
        return nullptr;
    }
    const Tap* find(TapId id) const { return const_cast<TapRegistry*>(this)->find(id); }
    // Ids, not references: a callback may create taps and so move the list.
    std::vector<TapId> ids() const {
        std::vector<TapId> out;
        for (const auto& tap : taps_) out.push_back(tap.id);
        return out;
    }
    // The tap's callback when it is attached, enabled and wants this type of event.
    std::optional<TapCallback> receiver(TapId id, std::uint32_t type) const {
        auto* tap = find(id);
        if (!tap || !tap->attached || !tap->enabled || (tap->mask & eventMaskBit(type)) == 0) return std::nullopt;
        return tap->callback;
    }
    const std::vector<Tap>& all() const { return taps_; }

private:
    std::vector<Tap> taps_;
    TapId nextId_ = 1;
};

} // namespace quillory::platform
