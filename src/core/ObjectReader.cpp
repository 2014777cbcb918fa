#include "core/ObjectReader.h"

#include <string_view>

namespace quillory::json {

ObjectReader::ObjectReader(const Value& value) : object_(value.if_object()) {
    if (object_ == nullptr) error_ = typeMismatch("object", value);
}

const Value* ObjectReader::find(std::string_view key) {
    // An object holds each key once, so the entry in the expected place is the only match.
    const Object& object = *object_;
    if (next_ < object.size()) {
        const auto& entry = object.begin()[next_];
        if (entry.key() == key) {
            ++next_;
            return &entry.value();
        }
    }
    const auto found = object.find(key);
    if (found == object.end()) return nullptr;
    next_ = static_cast<std::size_t>(found - object.begin()) + 1;
    return &found->value();
}

} // namespace quillory::json
