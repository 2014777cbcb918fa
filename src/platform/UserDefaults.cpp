#include "platform/UserDefaults.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace quillory::platform {

namespace {

std::string_view trimmed(std::string_view text) {
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::optional<std::int64_t> integerFromDouble(double d) {
    if (!std::isfinite(d)) return std::nullopt;
    auto t = std::trunc(d);
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (t < -9223372036854775808.0 || t >= 9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(t);
}

// Numeric text: a whole integer, or a decimal number that is then truncated.
std::optional<std::int64_t> integerFromText(std::string_view text) {
    text = trimmed(text);
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::int64_t i = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), i);
    if (ec == std::errc{} && end == text.data() + text.size()) return i;
    double d = 0;
    auto [dend, dec] = std::from_chars(text.data(), text.data() + text.size(), d);
    if (dec == std::errc{} && dend == text.data() + text.size()) return integerFromDouble(d);
    return std::nullopt;
}

// Reads the key and hands what is there to `convert`, whose empty answer means the wrong kind.
template <class T, class Convert>
DefaultsRead<T> readAs(const UserDefaults& defaults, std::string_view key, Convert convert) {
    auto value = defaults.object(key);
    if (!value) return {};
    if (std::optional<T> converted = convert(*value)) return std::move(*converted);
    defaults.noteWrongKind(key);
    return DefaultsRead<T>::wrongKind();
}

template <class T>
DefaultsRead<T> exactly(const UserDefaults& defaults, std::string_view key) {
    return readAs<T>(defaults, key, [](const PlistValue& value) -> std::optional<T> {
        if (auto* v = value.get<T>()) return *v;
        return std::nullopt;
    });
}

} // namespace

void UserDefaults::onWrongKind(std::function<void(std::string_view key)> report) {
    std::lock_guard lock(wrongKindMutex_);
    wrongKindReport_ = std::move(report);
}

void UserDefaults::noteWrongKind(std::string_view key) const {
    std::function<void(std::string_view)> report;
    {
        std::lock_guard lock(wrongKindMutex_);
        if (!wrongKindReport_ || !wrongKindKeys_.emplace(key).second) return;
        report = wrongKindReport_;
    }
    report(key);
}

std::optional<std::int64_t> integerValue(const PlistValue& value) {
    if (auto* i = value.get<std::int64_t>()) return *i;
    if (auto* d = value.get<double>()) return integerFromDouble(*d);
    if (auto* b = value.get<bool>()) return *b ? 1 : 0;
    if (auto* s = value.get<std::string>()) return integerFromText(*s);
    return std::nullopt;
}

std::optional<bool> booleanValue(const PlistValue& value) {
    if (auto* b = value.get<bool>()) return *b;
    if (auto* i = value.get<std::int64_t>()) return *i != 0;
    if (auto* d = value.get<double>()) return std::isfinite(*d) ? std::optional(*d != 0) : std::nullopt;
    if (auto* s = value.get<std::string>()) {
        auto text = trimmed(*s);
        if (equalsIgnoringCase(text, "yes") || equalsIgnoringCase(text, "true")) return true;
        if (equalsIgnoringCase(text, "no") || equalsIgnoringCase(text, "false")) return false;
        if (auto i = integerFromText(text)) return *i != 0;
    }
    return std::nullopt;
}

DefaultsRead<bool> boolean(const UserDefaults& defaults, std::string_view key) {
    return readAs<bool>(defaults, key, booleanValue);
}

DefaultsRead<std::int64_t> integer(const UserDefaults& defaults, std::string_view key) {
    return readAs<std::int64_t>(defaults, key, integerValue);
}

DefaultsRead<double> real(const UserDefaults& defaults, std::string_view key) {
    return readAs<double>(defaults, key, [](const PlistValue& value) -> std::optional<double> {
        if (auto* d = value.get<double>()) return *d;
        if (auto* i = value.get<std::int64_t>()) return static_cast<double>(*i);
        return std::nullopt;
    });
}

DefaultsRead<std::string> string(const UserDefaults& defaults, std::string_view key) {
    return exactly<std::string>(defaults, key);
}

DefaultsRead<Bytes> data(const UserDefaults& defaults, std::string_view key) {
    return exactly<Bytes>(defaults, key);
}

DefaultsRead<SystemTime> date(const UserDefaults& defaults, std::string_view key) {
    return readAs<SystemTime>(defaults, key, [](const PlistValue& value) -> std::optional<SystemTime> {
        if (auto* d = value.get<PlistDate>()) return d->time;
        return std::nullopt;
    });
}

DefaultsRead<PlistArray> array(const UserDefaults& defaults, std::string_view key) {
    return exactly<PlistArray>(defaults, key);
}

DefaultsRead<PlistDictionary> dictionary(const UserDefaults& defaults, std::string_view key) {
    return exactly<PlistDictionary>(defaults, key);
}

} // namespace quillory::platform
