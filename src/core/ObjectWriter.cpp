#include "core/ObjectWriter.h"

namespace quillory::json {

Object ObjectWriter::take() {
    Object object(currentStorage());
    object.reserve(entries_.size());
    for (auto& [key, value] : entries_) object.insert_or_assign(key, std::move(value));
    entries_.clear();
    return object;
}

} // namespace quillory::json
