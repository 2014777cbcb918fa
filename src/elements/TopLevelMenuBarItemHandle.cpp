#include "elements/TopLevelMenuBarItemHandle.h"

namespace quillory {

json::Object TopLevelMenuBarItemHandle::toJson() const {
    return json::ObjectWriter().addIfPresent("attributeIdentifier", attributeIdentifier).add("isExtra", isExtra).take();
}

json::Result<TopLevelMenuBarItemHandle> TopLevelMenuBarItemHandle::fromJson(const json::Value& v) {
    json::ObjectReader r(v);
    TopLevelMenuBarItemHandle handle;
    handle.attributeIdentifier = r.lenient<AttributeIdentifier>("attributeIdentifier");
    handle.isExtra = r.required<bool>("isExtra");
    return r.finish([&] { return std::move(handle); });
}

} // namespace quillory
