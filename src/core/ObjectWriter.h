#pragma once

#include "core/Json.h"

#include <boost/container/small_vector.hpp>

#include <optional>
#include <string_view>
#include <utility>

namespace quillory::json {

// A key given to ObjectWriter. The writer keeps keys by reference until it builds the object, so
// only texts fixed at compile time, such as string literals, are accepted.
class ObjectKey {
public:
    consteval ObjectKey(const char* text) : text_(text) {}
    consteval ObjectKey(std::string_view text) : text_(text) {}
    std::string_view text() const { return text_; }

private:
    std::string_view text_;
};

// Appends keys in the order they are added; adding a key again replaces its value in place.
// The entries are gathered first so the object is built at its final size, with no regrowth.
class ObjectWriter {
public:
    template <class T> ObjectWriter& add(ObjectKey key, const T& value) { return addValue(key, json::encode(value)); }
    // None is written as null.
    template <class T> ObjectWriter& addOrNull(ObjectKey key, const std::optional<T>& value) {
        return add(key, value);
    }
    // None leaves the key out.
    template <class T> ObjectWriter& addIfPresent(ObjectKey key, const std::optional<T>& value) {
        if (value) add(key, *value);
        return *this;
    }
    ObjectWriter& addValue(ObjectKey key, Value value) {
        entries_.emplace_back(key.text(), std::move(value));
        return *this;
    }

    Object take();
    Value value() { return Value(take()); }

private:
    boost::container::small_vector<std::pair<std::string_view, Value>, 16> entries_;
};

} // namespace quillory::json
