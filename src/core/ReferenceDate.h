#pragma once

// Dates are stored as seconds (a double) since 2001-01-01 00:00:00 UTC.

#include "core/Clock.h"

#include <optional>

namespace quillory {

// 2001-01-01 00:00:00 UTC as a system time.
SystemTime referenceDate();

double secondsSinceReferenceDate(SystemTime time);

// None when the number is not finite or the date lies outside what SystemTime
// holds (about the years 1678 to 2262). Stored seconds carry about a tenth of
// a microsecond of precision, so the result is rounded to the nearest
// microsecond: a time with whole microseconds reads back exactly as written.
std::optional<SystemTime> dateFromSecondsSinceReferenceDate(double seconds);

} // namespace quillory
