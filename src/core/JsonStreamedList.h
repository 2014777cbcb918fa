#pragma once

#include "core/Json.h"

#include <boost/json/monotonic_resource.hpp>

#include <functional>
#include <memory>
#include <optional>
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

// Where an element of a streamed list is built: a block of its own, in which a later element may be built again
// once the first is gone, so that a long list read on several threads costs no allocation per element.
class ElementStorage {
public:
    explicit ElementStorage(std::size_t blockSize = 64 * 1024)
        : block_(std::make_unique_for_overwrite<unsigned char[]>(blockSize)), size_(blockSize) {
        reset();
    }
    boost::json::monotonic_resource& resource() { return *resource_; }
    // Gives back whatever went beyond the block. No value built in it may be left.
    void reset() {
        resource_.reset();
        resource_.emplace(block_.get(), size_);
    }

private:
    std::unique_ptr<unsigned char[]> block_;
    std::size_t size_;
    std::optional<boost::json::monotonic_resource> resource_;
};

// An element of a streamed list with the storage it was built in: the caller keeps it as long as it likes, on any
// thread, and frees it by dropping it.
struct OwnedElement {
    // Declared first so that it goes last: the value lives in it. Only ever moved by construction, which keeps
    // the value's storage (an assignment would copy it into the storage of the value assigned to).
    std::unique_ptr<ElementStorage> storage;
    Value value;
};

// As above, but each element is built in a storage of its own, from `storage` when given, and handed over with it.
Result<Value> parseStreamingList(std::string_view text, std::string_view listKey,
                                 const std::function<Result<void>(OwnedElement)>& element,
                                 const std::function<std::unique_ptr<ElementStorage>()>& storage = {});

} // namespace quillory::json
