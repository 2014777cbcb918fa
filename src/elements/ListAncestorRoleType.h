#pragma once

#include <optional>
#include <variant>

#include "core/Json.h"
#include "elements/AccessibilityRole.h"

namespace quillory {

// The kind of list an element sits in: the role of its nearest outline, list or table (itself
// included), no such ancestor, or nothing known.
struct ListAncestorRoleType {
    struct Role {
        AccessibilityRole role;
        friend bool operator==(const Role&, const Role&) = default;
    };
    struct Unknown {
        friend bool operator==(const Unknown&, const Unknown&) = default;
    };
    struct None {
        friend bool operator==(const None&, const None&) = default;
    };

    std::variant<Role, Unknown, None> kind = None{};

    static ListAncestorRoleType role(AccessibilityRole r) { return {Role{r}}; }
    static ListAncestorRoleType unknown() { return {Unknown{}}; }
    static ListAncestorRoleType none() { return {None{}}; }

    // The list role, for the `role` case.
    std::optional<AccessibilityRole> listRole() const {
        if (auto* r = std::get_if<Role>(&kind)) return r->role;
        return std::nullopt;
    }

    friend bool operator==(const ListAncestorRoleType&, const ListAncestorRoleType&) = default;

    json::Object toJson() const;
    static json::Result<ListAncestorRoleType> fromJson(const json::Value& v);
};

} // namespace quillory
