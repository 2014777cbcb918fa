#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace quillory::platform {

// Where a date was found in a text, in UTF-16 code units, and the day it names.
struct DateMatch {
    std::size_t utf16Location = 0;
    std::size_t utf16Length = 0;
    SystemTime date;
    friend bool operator==(const DateMatch&, const DateMatch&) = default;
};

// Finds dates written in ordinary text ("March 5, 2024", "5/3/2024", "tomorrow").
class DateDetector {
public:
    virtual ~DateDetector() = default;
    // The earliest date in the text; none when it holds no date. Relative words count from the current day.
    virtual std::optional<DateMatch> firstDate(std::u16string_view text) = 0;
};

} // namespace quillory::platform
