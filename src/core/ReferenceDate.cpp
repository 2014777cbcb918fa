#include "core/ReferenceDate.h"

#include "core/Saturating.h"

#include <cmath>

namespace quillory {

namespace {
constexpr std::int64_t referenceUnixSeconds = 978'307'200;
}

SystemTime referenceDate() { return SystemTime(std::chrono::seconds(referenceUnixSeconds)); }

double secondsSinceReferenceDate(SystemTime time) {
    using namespace std::chrono;
    auto sinceReference = time.time_since_epoch() - seconds(referenceUnixSeconds);
    // Whole seconds and the remainder apart, so the large part converts exactly.
    auto whole = duration_cast<seconds>(sinceReference);
    auto rest = duration_cast<nanoseconds>(sinceReference - whole);
    return static_cast<double>(whole.count()) + static_cast<double>(rest.count()) / 1e9;
}

std::optional<SystemTime> dateFromSecondsSinceReferenceDate(double seconds) {
    using namespace std::chrono;
    if (!std::isfinite(seconds)) return std::nullopt;
    double whole = std::floor(seconds);
    auto wholeSeconds = checkedCast<std::int64_t>(whole);
    if (!wholeSeconds) return std::nullopt;
    // The fraction of a double is exact, so only its scaling rounds.
    auto micros = static_cast<std::int64_t>(std::llround((seconds - whole) * 1e6));
    // Unix seconds that still fit in nanoseconds of int64.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1'000'000'000 - 1;
    std::int64_t unixSeconds = saturatingAdd(*wholeSeconds, referenceUnixSeconds);
    if (unixSeconds > limit || unixSeconds < -limit) return std::nullopt;
    return SystemTime(duration_cast<SystemTime::duration>(std::chrono::seconds(unixSeconds) + microseconds(micros)));
}

} // namespace quillory
