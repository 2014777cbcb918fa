#pragma once

#include <string>

#include "core/Json.h"

namespace quillory {

// One attribute of an element and the text it had. Deliberately without equality: callers
// compare the fields they mean.
struct AttributeIdentifier {
    std::string attribute;
    std::string value;

    json::Object toJson() const;
    static json::Result<AttributeIdentifier> fromJson(const json::Value& v);
};

} // namespace quillory
