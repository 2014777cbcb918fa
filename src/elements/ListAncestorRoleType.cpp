#include "elements/ListAncestorRoleType.h"

namespace quillory {

json::Object ListAncestorRoleType::toJson() const {
    json::ObjectWriter w;
    if (auto r = listRole())
        w.add("type", "role").add("role", *r);
    else if (std::holds_alternative<Unknown>(kind))
        w.add("type", "unknown");
    else
        w.add("type", "none");
    return w.take();
}

json::Result<ListAncestorRoleType> ListAncestorRoleType::fromJson(const json::Value& v) {
    json::ObjectReader r(v);
    const auto type = r.required<std::string>("type");
    if (!r.ok()) return std::unexpected(*r.error());
    if (type == "role") {
        auto role = r.required<AccessibilityRole>("role");
        return r.finish([&] { return ListAncestorRoleType::role(role); });
    }
    if (type == "unknown") return ListAncestorRoleType::unknown();
    if (type == "none") return ListAncestorRoleType::none();
    return std::unexpected(json::JsonError{"type", "unrecognized list ancestor type: " + type});
}

} // namespace quillory
