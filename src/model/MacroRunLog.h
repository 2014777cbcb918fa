#pragma once

#include "core/Clock.h"
#include "core/Json.h"

#include <optional>

namespace quillory {

// One run of a macro.
struct MacroRunLog {
    SystemTime startedAt;
    std::optional<SystemTime> stoppedAt;  // none while running, or when the end was never recorded
    bool wasAborted = false;

    friend bool operator==(const MacroRunLog&, const MacroRunLog&) = default;

    // Unlike a macro's optional fields, a missing stop time is left out rather than written as null. Reading
    // takes an unreadable stop time as none, so one odd log entry cannot make its macro unreadable.
    json::Object toJson() const;
    static json::Result<MacroRunLog> fromJson(const json::Value& value);
};

} // namespace quillory
