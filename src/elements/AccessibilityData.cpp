#include "elements/AccessibilityData.h"

#include "elements/Redaction.h"
#include "model/Action.h"

namespace quillory {
namespace {

std::string appText(const std::optional<AccessibilityApp>& app) {
    return app ? app->localizedName + " (" + app->bundleIdentifier + ")" : "none";
}

std::string pathText(const std::vector<std::string>& path) {
    std::string joined;
    for (const auto& title : path) joined += (joined.empty() ? "" : " > ") + title;
    return "[" + joined + "]";
}

} // namespace

json::Object AttributeIdentifiedAccessibilityData::toJson() const {
    return json::ObjectWriter()
        .add("role", role)
        .add("window", window)
        .add("app", app)
        .add("attribute", attribute)
        .add("value", value)
        .addIfPresent("elementSize", elementSize)
        .addIfPresent("placeholderValue", placeholderValue)
        .addIfPresent("siblingValues", siblingValues)
        .addIfPresent("identifyingAncestorRole", identifyingAncestorRole)
        .add("listAncestorRoleType", listAncestorRoleType)
        .take();
}

json::Result<AttributeIdentifiedAccessibilityData> AttributeIdentifiedAccessibilityData::fromJson(const json::Value& v) {
    json::ObjectReader r(v);
    AttributeIdentifiedAccessibilityData data;
    data.role = r.required<AccessibilityRole>("role");
    data.window = r.required<AccessibilityWindow>("window");
    data.app = r.required<AccessibilityApp>("app");
    data.attribute = r.required<std::string>("attribute");
    data.value = r.required<std::string>("value");
    data.elementSize = r.lenient<Size>("elementSize");
    data.placeholderValue = r.lenient<std::string>("placeholderValue");
    data.siblingValues = r.lenient<std::vector<std::string>>("siblingValues");
    data.identifyingAncestorRole = r.lenient<AccessibilityRole>("identifyingAncestorRole");
    data.listAncestorRoleType = r.required<ListAncestorRoleType>("listAncestorRoleType");
    return r.finish([&] { return std::move(data); });
}

std::optional<AccessibilityApp> AccessibilityDataType::app() const {
    if (auto* m = as<MenuItem>()) return m->data ? std::optional(m->data->app) : std::nullopt;
    if (auto* b = as<BrowserSelectMenuItem>()) return b->data.app;
    if (as<DockItem>()) return dockApplication();
    if (auto* a = as<AttributeIdentified>()) return a->data.app;
    if (auto* g = as<Generic>()) return g->app;
    return std::nullopt;  // menu-bar items
}

std::string AccessibilityDataType::description() const {
    if (auto* m = as<MenuBarItem>()) {
        if (!m->data) return "menuBarItem(none)";
        const auto& d = *m->data;
        return "menuBarItem(role=" + std::string(rawValue(d.role)) + ", app=" + appText(d.app) +
               ", isExtra=" + (d.topLevelMenuBarItemHandle.isExtra ? "true" : "false") + ", path=" +
               pathText(d.menuItemPath) + ")";
    }
    if (auto* m = as<MenuItem>()) {
        if (!m->data) return "menuItem(none)";
        return "menuItem(app=" + appText(m->data->app) + ", path=" + pathText(m->data->menuItemPath) + ")";
    }
    if (auto* b = as<BrowserSelectMenuItem>())
        return "browserSelectMenuItem(browser=" + std::string(rawValue(b->data.browser)) +
               ", path=" + pathText(b->data.menuItemPath) + ")";
    if (auto* d = as<DockItem>()) {
        if (!d->data) return "dockItem(none)";
        return "dockItem(role=" + std::string(rawValue(d->data->role)) + ", name=" + d->data->dockItemName +
               ", subItem=" + d->data->subItemName.value_or("none") + ")";
    }
    if (auto* a = as<AttributeIdentified>()) {
        const auto& d = a->data;
        return "attributeIdentified(role=" + std::string(rawValue(d.role)) + ", app=" + appText(d.app) +
               ", attribute=" + d.attribute + ", value=" + attributeTextForDebug(d.attribute, d.value) +
               ", window=" + d.window.title.value_or("none") + ")";
    }
    return "generic(app=" + appText(std::get<Generic>(kind).app) + ")";
}

} // namespace quillory
