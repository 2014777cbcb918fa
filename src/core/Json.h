#pragma once

// Small helpers over Boost.JSON for the stored and sent forms of records.
//
// Reading: `required`, `requiredNullable`, `ifPresent` and `lenient` read one
// key of an object in the four ways records ask for; `ObjectReader` does the
// same for a whole object and keeps the first failure. A decoder nested in
// another (a record inside a record, an element of an array) reports its
// error with the full key path, for example "actions[3].action.waitTime:
// missing key".
//
// Numbers: integers and floating-point numbers are kept apart. A JSON number
// written with a fraction or an exponent ("5.0", "1e3") is never read as an
// integer, while an integer is read where a double is expected (the writer
// puts whole doubles as "5", so it must be). Integers are range-checked into
// the C++ type asked for.
//
// Writing: `ObjectWriter` appends keys in the caller's order; `serialize`
// writes doubles in their shortest round-trip form, non-finite doubles as
// null, and replaces invalid UTF-8 with U+FFFD, so writing cannot fail. The
// writers build in `currentStorage()`, which a `StorageScope` can point at one
// resource for a whole tree.
//
// A type takes part by providing `static Result<T> fromJson(const Value&)`
// and `Value toJson() const`, or a `Codec<T>` specialisation.

#include "core/Clock.h"
#include "core/Geometry.h"
#include "core/Uuid.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/storage_ptr.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <iterator>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quillory::json {

using Value = boost::json::value;
using Object = boost::json::object;
using Array = boost::json::array;

struct JsonError {
    std::string path;   // "actions[3].action.waitTime"; empty for the value itself
    std::string reason; // "missing key", "expected integer, found string", …

    // The same error seen from the enclosing object or array.
    JsonError inKey(std::string_view key) const;
    JsonError atIndex(std::size_t index) const;
    // "path: reason", or the reason alone at the top.
    std::string message() const;

    friend bool operator==(const JsonError&, const JsonError&) = default;
};

template <class T> using Result = std::expected<T, JsonError>;

// --- Storage -----------------------------------------------------------------

// Where the writers below make new values on this thread: the storage of the innermost open StorageScope,
// or the default storage.
const boost::json::storage_ptr& currentStorage();

// While open, this thread's writers build in `storage`. A large tree written in one go (the store's
// snapshot) then lives in one monotonic resource instead of a heap block per key and string, and is freed
// at once. A tree holds its storage, so a shared resource outlives the scope as long as the tree does.
class StorageScope {
public:
    explicit StorageScope(boost::json::storage_ptr storage);
    ~StorageScope();
    StorageScope(const StorageScope&) = delete;
    StorageScope& operator=(const StorageScope&) = delete;

private:
    boost::json::storage_ptr storage_;
    const boost::json::storage_ptr* previous_;
};

// Invalid UTF-8 in the input is replaced with U+FFFD before parsing, so text
// read from outside always comes out well-formed. Nesting is limited to 512.
// The tree is built in `storage`: a tree dropped once read (a loaded store)
// is far cheaper in a shared monotonic resource than in the default heap.
Result<Value> parse(std::string_view text, boost::json::storage_ptr storage = {});
std::string serialize(const Value& value);
// Appends what `serialize` gives, for a text written in parts.
void serializeInto(std::string& out, const Value& value);

// "null", "Boolean", "integer", "double", "string", "array", "object".
std::string_view kindName(const Value& value);
// An error at the value itself: "expected <expected>, found <kind>".
JsonError typeMismatch(std::string_view expected, const Value& found);
JsonError invalid(std::string reason);

Result<const Object*> asObject(const Value& value);
Result<const Array*> asArray(const Value& value);

// --- Codecs ----------------------------------------------------------------

template <class T> struct Codec {
    static Result<T> decode(const Value& v)
        requires requires { { T::fromJson(std::declval<const Value&>()) } -> std::same_as<Result<T>>; }
    {
        return T::fromJson(v);
    }
    static Value encode(const T& t)
        requires requires { { std::declval<const T&>().toJson() } -> std::convertible_to<Value>; }
    {
        return t.toJson();
    }
};

template <> struct Codec<Value> {
    // A copy in the default storage: the tree it was read from may be gone before it.
    static Result<Value> decode(const Value& v) { return Value(v, boost::json::storage_ptr()); }
    static Value encode(const Value& v) { return Value(v, currentStorage()); }
};

template <> struct Codec<bool> {
    static Result<bool> decode(const Value& v);
    static Value encode(bool b) { return Value(b); }
};

template <> struct Codec<std::string> {
    static Result<std::string> decode(const Value& v);
    static Value encode(std::string_view s) {
        return Value(boost::json::string_view(s.data(), s.size()), currentStorage());
    }
};

template <> struct Codec<double> {
    static Result<double> decode(const Value& v);
    static Value encode(double d) { return Value(d); }
};

template <class T>
    requires(std::integral<T> && !std::same_as<T, bool>)
struct Codec<T> {
    static Result<T> decode(const Value& v) {
        if (v.is_int64()) {
            if (std::in_range<T>(v.get_int64())) return static_cast<T>(v.get_int64());
        } else if (v.is_uint64()) {
            if (std::in_range<T>(v.get_uint64())) return static_cast<T>(v.get_uint64());
        } else {
            return std::unexpected(typeMismatch("integer", v));
        }
        return std::unexpected(invalid("integer out of range"));
    }
    static Value encode(T i) {
        if constexpr (std::is_signed_v<T>)
            return Value(static_cast<std::int64_t>(i));
        else
            return Value(static_cast<std::uint64_t>(i));
    }
};

// Canonical upper-case text; read in either case.
template <> struct Codec<Uuid> {
    static Result<Uuid> decode(const Value& v);
    static Value encode(const Uuid& id);
};

// Seconds since 2001-01-01 00:00:00 UTC, as a double.
template <> struct Codec<SystemTime> {
    static Result<SystemTime> decode(const Value& v);
    static Value encode(SystemTime t);
};

// [x, y]
template <> struct Codec<Point> {
    static Result<Point> decode(const Value& v);
    static Value encode(const Point& p);
};

// [width, height]
template <> struct Codec<Size> {
    static Result<Size> decode(const Value& v);
    static Value encode(const Size& s);
};

// [[x, y], [width, height]]
template <> struct Codec<Rect> {
    static Result<Rect> decode(const Value& v);
    static Value encode(const Rect& r);
};

template <class T> Result<T> decode(const Value& v) { return Codec<T>::decode(v); }

template <class T> Value encode(const T& v) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>)
        return Codec<std::string>::encode(std::string_view(v));
    else
        return Codec<T>::encode(v);
}

// The element type a decoding function gives.
template <class F> using Decoded = typename std::invoke_result_t<F&, const Value&>::value_type;

// Elements decoded in order; the first failure names its index.
template <class F> Result<std::vector<Decoded<F>>> decodeArray(const Value& v, F&& decodeElement) {
    auto array = asArray(v);
    if (!array) return std::unexpected(array.error());
    std::vector<Decoded<F>> out;
    out.reserve((*array)->size());
    for (std::size_t i = 0; i < (*array)->size(); ++i) {
        auto element = decodeElement((**array)[i]);
        if (!element) return std::unexpected(element.error().atIndex(i));
        out.push_back(std::move(*element));
    }
    return out;
}

template <class Range, class F> Value encodeArray(const Range& range, F&& encodeElement) {
    Array out(currentStorage());
    if constexpr (std::ranges::sized_range<const Range>) out.reserve(std::ranges::size(range));
    for (const auto& element : range) out.push_back(encodeElement(element));
    return Value(std::move(out));
}

template <class T> struct Codec<std::vector<T>> {
    static Result<std::vector<T>> decode(const Value& v) { return decodeArray(v, Codec<T>::decode); }
    static Value encode(const std::vector<T>& items) {
        return encodeArray(items, [](const T& item) { return json::encode(item); });
    }
};

// null is none.
template <class T> struct Codec<std::optional<T>> {
    static Result<std::optional<T>> decode(const Value& v) {
        if (v.is_null()) return std::optional<T>();
        auto inner = Codec<T>::decode(v);
        if (!inner) return std::unexpected(inner.error());
        return std::optional<T>(std::move(*inner));
    }
    static Value encode(const std::optional<T>& v) { return v ? json::encode(*v) : Value(nullptr); }
};

// Maps whose keys are not texts are written as [k1, v1, k2, v2, …].
template <class Pairs> Value encodeAlternating(const Pairs& pairs) {
    Array out(currentStorage());
    if constexpr (std::ranges::sized_range<const Pairs>) out.reserve(2 * std::ranges::size(pairs));
    for (const auto& [key, value] : pairs) {
        out.push_back(json::encode(key));
        out.push_back(json::encode(value));
    }
    return Value(std::move(out));
}

template <class K, class V> Result<std::vector<std::pair<K, V>>> decodeAlternating(const Value& v) {
    auto array = asArray(v);
    if (!array) return std::unexpected(array.error());
    const Array& items = **array;
    if (items.size() % 2 != 0) return std::unexpected(invalid("expected keys and values in pairs"));
    std::vector<std::pair<K, V>> out;
    out.reserve(items.size() / 2);
    for (std::size_t i = 0; i < items.size(); i += 2) {
        auto key = Codec<K>::decode(items[i]);
        if (!key) return std::unexpected(key.error().atIndex(i));
        auto value = Codec<V>::decode(items[i + 1]);
        if (!value) return std::unexpected(value.error().atIndex(i + 1));
        out.emplace_back(std::move(*key), std::move(*value));
    }
    return out;
}

// Enumerations stored as their case names. `names` is any range of
// {value, "name"} pairs, e.g. a constexpr std::array.
template <class Names> using NamedValue = std::remove_cvref_t<decltype(std::begin(std::declval<const Names&>())->first)>;

template <class Names> Result<NamedValue<Names>> decodeNamed(const Value& v, const Names& names) {
    if (!v.is_string()) return std::unexpected(typeMismatch("string", v));
    std::string_view text = v.get_string();
    for (const auto& [value, name] : names)
        if (name == text) return value;
    return std::unexpected(invalid("unknown value \"" + std::string(text) + "\""));
}

template <class Names> Value encodeNamed(const NamedValue<Names>& value, const Names& names) {
    for (const auto& [candidate, name] : names)
        if (candidate == value) return Codec<std::string>::encode(name);
    return Value(nullptr);
}

// --- Reading one key ---------------------------------------------------------

namespace detail {
// The four ways of reading the value found under `key`, or null when the key is missing.
template <class F> Result<Decoded<F>> readRequired(const Value* v, std::string_view key, F&& decodeValue) {
    if (v == nullptr) return std::unexpected(JsonError{std::string(key), "missing key"});
    auto result = decodeValue(*v);
    if (!result) return std::unexpected(result.error().inKey(key));
    return result;
}
template <class F>
Result<std::optional<Decoded<F>>> readRequiredNullable(const Value* v, std::string_view key, F&& decodeValue) {
    if (v == nullptr) return std::unexpected(JsonError{std::string(key), "missing key"});
    if (v->is_null()) return std::optional<Decoded<F>>();
    auto result = decodeValue(*v);
    if (!result) return std::unexpected(result.error().inKey(key));
    return std::optional<Decoded<F>>(std::move(*result));
}
template <class F>
Result<std::optional<Decoded<F>>> readIfPresent(const Value* v, std::string_view key, F&& decodeValue) {
    if (v == nullptr || v->is_null()) return std::optional<Decoded<F>>();
    auto result = decodeValue(*v);
    if (!result) return std::unexpected(result.error().inKey(key));
    return std::optional<Decoded<F>>(std::move(*result));
}
template <class F> std::optional<Decoded<F>> readLenient(const Value* v, F&& decodeValue) {
    if (v == nullptr || v->is_null()) return std::nullopt;
    auto result = decodeValue(*v);
    if (!result) return std::nullopt;
    return std::move(*result);
}
} // namespace detail

// Missing, null or of the wrong form is an error.
template <class F> Result<Decoded<F>> required(const Object& object, std::string_view key, F&& decodeValue) {
    return detail::readRequired(object.if_contains(key), key, decodeValue);
}
template <class T> Result<T> required(const Object& object, std::string_view key) {
    return required(object, key, Codec<T>::decode);
}

// The key must be there; null is none.
template <class F>
Result<std::optional<Decoded<F>>> requiredNullable(const Object& object, std::string_view key, F&& decodeValue) {
    return detail::readRequiredNullable(object.if_contains(key), key, decodeValue);
}
template <class T> Result<std::optional<T>> requiredNullable(const Object& object, std::string_view key) {
    return requiredNullable(object, key, Codec<T>::decode);
}

// Missing or null is none; a value of the wrong form is still an error.
template <class F>
Result<std::optional<Decoded<F>>> ifPresent(const Object& object, std::string_view key, F&& decodeValue) {
    return detail::readIfPresent(object.if_contains(key), key, decodeValue);
}
template <class T> Result<std::optional<T>> ifPresent(const Object& object, std::string_view key) {
    return ifPresent(object, key, Codec<T>::decode);
}

// Missing, null or unreadable is none; never an error.
template <class F> std::optional<Decoded<F>> lenient(const Object& object, std::string_view key, F&& decodeValue) {
    return detail::readLenient(object.if_contains(key), decodeValue);
}
template <class T> std::optional<T> lenient(const Object& object, std::string_view key) {
    return lenient(object, key, Codec<T>::decode);
}

} // namespace quillory::json

// The object reader and writer build on the codecs above; every user of these codecs gets them here.
#include "core/ObjectReader.h"
#include "core/ObjectWriter.h"
