#include "model/AppScope.h"

#include "model/Localized.h"

#include <functional>

namespace quillory {

const AccessibilityApp* AppScope::accessibilityApp() const {
    auto* app = std::get_if<App>(&value_);
    return app ? &app->accessibilityApp : nullptr;
}

const std::string* AppScope::websiteDomain() const {
    auto* site = std::get_if<Website>(&value_);
    return site ? &site->websiteDomain : nullptr;
}

bool operator==(const AppScope& a, const AppScope& b) {
    if (a.value_.index() != b.value_.index()) return false;
    if (auto* app = a.accessibilityApp()) return *app == *b.accessibilityApp();
    if (auto* domain = a.websiteDomain()) return *domain == *b.websiteDomain();
    return true;
}

std::size_t AppScope::hash() const {
    auto combine = [](std::string_view tag, std::string_view text) {
        std::size_t seed = std::hash<std::string_view>{}(tag);
        return seed ^ (std::hash<std::string_view>{}(text) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
    };
    if (auto* app = accessibilityApp()) return combine("app", app->bundleIdentifier);
    if (auto* domain = websiteDomain()) return combine("domain", *domain);
    return std::hash<std::string_view>{}("global");
}

std::string AppScope::userVisibleDescription() const {
    if (auto* app = accessibilityApp()) return localized("in") + " " + app->userVisibleName();
    if (auto* domain = websiteDomain()) {
        const auto& names = siteDisplayNames();
        auto it = names.find(*domain);
        return localized("on") + " " + (it != names.end() ? it->second : *domain);
    }
    return localized("anywhere", "app scope");
}

boost::json::object AppScope::toJson() const {
    json::ObjectWriter writer;
    if (auto* app = accessibilityApp())
        writer.add("type", "app").add("accessibilityApp", *app);
    else if (auto* domain = websiteDomain())
        writer.add("type", "website").add("websiteDomain", *domain);
    else
        writer.add("type", "global");
    return writer.take();
}

std::expected<AppScope, json::JsonError> AppScope::fromJson(const boost::json::value& value) {
    json::ObjectReader reader(value);
    auto type = reader.required<std::string>("type");
    if (!reader.ok()) return std::unexpected(*reader.error());
    if (type == "app") {
        auto app = json::required<AccessibilityApp>(*reader.object(), "accessibilityApp");
        if (!app) return std::unexpected(app.error());
        return AppScope::app(std::move(*app));
    }
    if (type == "website") {
        auto domain = json::required<std::string>(*reader.object(), "websiteDomain");
        if (!domain) return std::unexpected(domain.error());
        return AppScope::website(std::move(*domain));
    }
    if (type == "global") return AppScope::global();
    return std::unexpected(json::JsonError{"type", "unknown scope type \"" + type + "\""});
}

const std::map<std::string, std::string>& siteDisplayNames() {
    static const std::map<std::string, std::string> names{
        {"trello.com", "Trello"},
        {"reddit.com", "Reddit"},
        {"github.com", "GitHub"},
        {"mail.google.com", "Gmail"},
        {"news.ycombinator.com", "Hacker News"},
        {"docs.google.com", "Google Docs"},
    };
    return names;
}

std::optional<std::string> websiteDomainOf(const boost::urls::url_view& url) {
    if (!url.has_authority()) return std::nullopt;
    std::string host = url.host();
    if (host.empty()) return std::nullopt;
    if (host.starts_with("www.")) host.erase(0, 4);
    return host;
}

} // namespace quillory
