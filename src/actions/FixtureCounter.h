#pragma once

#include "core/Saturating.h"
#include "core/Uuid.h"

#include <cstdint>
#include <optional>

namespace quillory {

// The per-step numbers that typed e-mail addresses receive. The store keeps them, so they survive
// between runs and belong to no step object.
class FixtureCounter {
public:
    virtual ~FixtureCounter() = default;

    // The number the step's next run uses; see nextFixtureIDAfter.
    virtual std::int64_t nextFixtureID(const Uuid& actionID) const = 0;
    // Remembers `fixtureID` as the last number the step used, then saves.
    virtual void recordFixtureID(const Uuid& actionID, std::int64_t fixtureID) = 0;
};

// The last recorded number plus one, or 1 when none is recorded. A stored number is untrusted, so the
// largest one stays the largest instead of wrapping.
constexpr std::int64_t nextFixtureIDAfter(std::optional<std::int64_t> lastUsed) {
    return lastUsed ? saturatingAdd<std::int64_t>(*lastUsed, 1) : 1;
}

} // namespace quillory
