#include "elements/AttributeIdentifier.h"

namespace quillory {

json::Object AttributeIdentifier::toJson() const {
    return json::ObjectWriter().add("attribute", attribute).add("value", value).take();
}

json::Result<AttributeIdentifier> AttributeIdentifier::fromJson(const json::Value& v) {
    json::ObjectReader r(v);
    auto attribute = r.required<std::string>("attribute");
    auto value = r.required<std::string>("value");
    return r.finish([&] { return AttributeIdentifier{std::move(attribute), std::move(value)}; });
}

} // namespace quillory
