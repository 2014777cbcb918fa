#pragma once

#include "model/AccessibilityApp.h"

#include <boost/url/url_view.hpp>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace quillory {

// Where something applies: in one application, on one website, or everywhere.
class AppScope {
public:
    struct App {
        AccessibilityApp accessibilityApp;
    };
    struct Website {
        std::string websiteDomain;
    };
    struct Global {};
    using Value = std::variant<App, Website, Global>;

    AppScope() : value_(Global{}) {}
    AppScope(Value value) : value_(std::move(value)) {}
    static AppScope app(AccessibilityApp application) { return AppScope(App{std::move(application)}); }
    static AppScope website(std::string domain) { return AppScope(Website{std::move(domain)}); }
    static AppScope global() { return AppScope(Global{}); }

    const Value& value() const { return value_; }
    bool isApp() const { return std::holds_alternative<App>(value_); }
    bool isWebsite() const { return std::holds_alternative<Website>(value_); }
    bool isGlobal() const { return std::holds_alternative<Global>(value_); }
    const AccessibilityApp* accessibilityApp() const;
    const std::string* websiteDomain() const;

    // Apps compare by bundle identifier, domains exactly (case-sensitive).
    friend bool operator==(const AppScope& a, const AppScope& b);
    std::size_t hash() const;

    // "in Chrome", "on GitHub", "anywhere".
    std::string userVisibleDescription() const;

    // {"type": ...} followed by the case's own key; the other cases' keys are never written.
    boost::json::object toJson() const;
    static std::expected<AppScope, json::JsonError> fromJson(const boost::json::value& value);

private:
    Value value_;
};

// The names under which users know some websites, keyed by the host a website scope holds.
const std::map<std::string, std::string>& siteDisplayNames();

// The host of a page address without a leading "www." (exactly those four characters); none when it has no host.
std::optional<std::string> websiteDomainOf(const boost::urls::url_view& url);

} // namespace quillory

template <> struct std::hash<quillory::AppScope> {
    std::size_t operator()(const quillory::AppScope& scope) const noexcept { return scope.hash(); }
};
