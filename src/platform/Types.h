#pragma once

#include "core/Clock.h"

#include <boost/url/url.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quillory::platform {

struct Point {
    double x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0, height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;
    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    // Minimum edges are inside, maximum edges are not.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    friend bool operator==(const Rect&, const Rect&) = default;
};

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
        if (auto* d = get<PlistDictionary>())
            for (auto& [k, v] : *d)
                if (k == key) return &v;
        return nullptr;
    }
    friend bool operator==(const PlistValue&, const PlistValue&) = default;
};

} // namespace quillory::platform
