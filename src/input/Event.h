#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/Clock.h"
#include "core/LocaleSettings.h"

namespace quillory {

// A record's own data as its debug text shows it: name and text form, in the record's order.
using EventProperties = std::vector<std::pair<std::string, std::string>>;

// What every recorded event offers: when it was made, and its data for logs.
class Event {
public:
    virtual ~Event() = default;

    virtual SystemTime timestamp() const = 0;
    virtual EventProperties properties() const = 0;
    // The record type's own name, "KeystrokeSystemEvent".
    virtual std::string typeName() const = 0;

    // "<Type \n\t timestamp=… \n\t name=value …>", the time in the locale's time zone.
    virtual std::string description(const LocaleSettings& locale) const;
};

// The separator between the parts of a debug text: space, line feed, tab, space.
inline constexpr std::string_view eventDescriptionSeparator = " \n\t ";

} // namespace quillory
