#include "model/MacroRunLog.h"

namespace quillory {

json::Object MacroRunLog::toJson() const {
    return json::ObjectWriter()
        .add("startedAt", startedAt)
        .addIfPresent("stoppedAt", stoppedAt)
        .add("wasAborted", wasAborted)
        .take();
}

json::Result<MacroRunLog> MacroRunLog::fromJson(const json::Value& value) {
    json::ObjectReader reader(value);
    auto started = reader.required<SystemTime>("startedAt");
    auto stopped = reader.lenient<SystemTime>("stoppedAt");
    auto aborted = reader.required<bool>("wasAborted");
    return reader.finish([&] { return MacroRunLog{started, stopped, aborted}; });
}

} // namespace quillory
