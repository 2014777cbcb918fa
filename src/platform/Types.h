#pragma once

#include "core/Clock.h"
#include "core/Geometry.h"

#include <boost/url/url.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quillory::platform {

using quillory::Point;
using quillory::Rect;
using quillory::Size;

using Pid = std::int32_t;
using Path = std::filesystem::path;
using Bytes = std::vector<std::uint8_t>;
using Url = boost::urls::url;
using quillory::Duration;
using quillory::SystemTime;

struct PlistValue;
using PlistArray = std::vector<PlistValue>;
// Ordered: property-list dictionaries keep their keys in the order written.
using PlistDictionary = std::vector<std::pair<std::string, PlistValue>>;
const PlistValue* findEntry(const PlistDictionary& dict, std::string_view key);

struct PlistDate {
    SystemTime time;
    friend bool operator==(const PlistDate&, const PlistDate&) = default;
};

struct PlistValue {
    std::variant<bool, std::int64_t, double, std::string, Bytes, PlistDate, PlistArray, PlistDictionary> value;

    PlistValue() : value(false) {}
    template <class T>
        requires std::is_constructible_v<decltype(value), T&&>
    PlistValue(T&& v) : value(std::forward<T>(v)) {}
    PlistValue(const char* s) : value(std::string(s)) {}
    PlistValue(int i) : value(std::int64_t{i}) {}

    template <class T> bool is() const { return std::holds_alternative<T>(value); }
    template <class T> const T* get() const { return std::get_if<T>(&value); }
    // A dictionary entry, if this is a dictionary holding the key.
    const PlistValue* find(std::string_view key) const {
        auto* d = get<PlistDictionary>();
        return d ? findEntry(*d, key) : nullptr;
    }
    friend bool operator==(const PlistValue&, const PlistValue&) = default;
};

// Entries of an ordered dictionary by key: a new key goes to the end, an existing one keeps its place.
inline const PlistValue* findEntry(const PlistDictionary& dict, std::string_view key) {
    for (auto& [k, v] : dict)
        if (k == key) return &v;
    return nullptr;
}
inline void setEntry(PlistDictionary& dict, std::string_view key, PlistValue value) {
    for (auto& [k, v] : dict)
        if (k == key) {
            v = std::move(value);
            return;
        }
    dict.emplace_back(std::string(key), std::move(value));
}
// False when the key was not there.
inline bool removeEntry(PlistDictionary& dict, std::string_view key) {
    return std::erase_if(dict, [&](const auto& entry) { return entry.first == key; }) > 0;
}

} // namespace quillory::platform
