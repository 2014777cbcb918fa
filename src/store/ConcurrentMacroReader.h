#pragma once

#include "core/Json.h"
#include "core/Queue.h"
#include "model/Macro.h"

#include <functional>
#include <memory>
#include <string_view>

namespace quillory {

class ActionRegistry;

// Reads a stored document with the macros decoded while it is parsed: the parsing thread hands each macro's own
// tree over, a few at a time, and the dispatcher's other threads decode them meanwhile, so that where cores are
// free the whole read costs about its parse. Without free threads the parsing thread decodes as it goes, so that
// no more than a few trees wait at any time.
class ConcurrentMacroReader {
public:
    // Without a dispatcher, everything runs on the calling thread.
    ConcurrentMacroReader(const ActionRegistry& registry, MacroContext context, Dispatcher* dispatcher)
        : registry_(registry), context_(context), dispatcher_(dispatcher) {}

    // Parses `text` as `json::parseStreamingList` does, and hands every element of "macros", decoded by
    // `Macro::fromJson`, to `each` in the stored order, on one thread at a time (the parsing one, then the
    // caller's). Returns the rest of the document with an empty "macros". Fails on the parse's failure or on the
    // a macro that does not decode; what `each` was given by then is not the whole store.
    json::Result<json::Value> read(std::string_view text,
                                   const std::function<void(std::shared_ptr<Macro>)>& each) const;

private:
    const ActionRegistry& registry_;
    MacroContext context_;
    Dispatcher* dispatcher_;
};

} // namespace quillory
