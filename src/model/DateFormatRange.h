#pragma once

#include "core/Clock.h"
#include "core/LocaleSettings.h"
#include "model/Action.h"
#include "model/DateFormat.h"
#include "platform/DateDetector.h"

#include <cstddef>
#include <optional>

namespace quillory {

// The first date in a typed text: the format it is written in, the day it names, and where it stands, in UTF-16
// code units of the step's text. Memory only.
struct DateFormatRange {
    struct Range {
        std::size_t location = 0;
        std::size_t length = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };

    DateFormat dateFormat;
    SystemTime date;
    Range range;

    // None when the text holds no date, or one whose written form no format reproduces. Changes nothing.
    static std::optional<DateFormatRange> detect(const DateFormattableAction& step, platform::DateDetector& detector,
                                                 const LocaleSettings& locale);
};

} // namespace quillory
