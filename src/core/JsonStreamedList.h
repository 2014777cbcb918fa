#pragma once

#include "core/Json.h"

#include <functional>
#include <string_view>

namespace quillory::json {

// Parses `text` as `parse` does (and is made beside it), but hands each element of the array under the
// top-level object's `listKey` to `element` as a tree of its own as soon as it is read, and drops it before the
// next: a large list is never in memory as one tree. The tree returned is the rest of the document, with an
// empty array under `listKey`. Stops at the first element whose `element` fails, with that error under
// `listKey` and the element's index. A document that is no object, or whose `listKey` is no array, comes back
// whole.
Result<Value> parseStreamingList(std::string_view text, std::string_view listKey,
                                 const std::function<Result<void>(const Value&)>& element);

} // namespace quillory::json
