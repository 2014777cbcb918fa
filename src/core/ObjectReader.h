#pragma once

#include "core/Json.h"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <type_traits>
#include <string_view>
#include <utility>

namespace quillory::json {

// Reads the keys of one object and keeps the first failure; once a read has
// failed, later reads do nothing. Typical use:
//
//   json::ObjectReader r(v);
//   auto name = r.required<std::string>("name");
//   auto hotkey = r.lenient<Keystroke>("keyboardShortcut");
//   return r.finish([&] { return Macro{name, hotkey}; });
class ObjectReader {
public:
    explicit ObjectReader(const Value& value);
    explicit ObjectReader(const Object& object) : object_(&object) {}
    // The reader points into the value, so it must outlive the reader.
    explicit ObjectReader(Value&&) = delete;
    explicit ObjectReader(Object&&) = delete;

    // After a failure these give a default-constructed value.
    template <class T> T required(std::string_view key) { return required(key, Codec<T>::decode); }
    template <class F> Decoded<F> required(std::string_view key, F&& decodeValue) {
        if (!ok()) return Decoded<F>{};
        return take(detail::readRequired(find(key), key, decodeValue));
    }
    template <class T> std::optional<T> requiredNullable(std::string_view key) {
        return requiredNullable(key, Codec<T>::decode);
    }
    template <class F> std::optional<Decoded<F>> requiredNullable(std::string_view key, F&& decodeValue) {
        if (!ok()) return std::nullopt;
        return take(detail::readRequiredNullable(find(key), key, decodeValue));
    }
    template <class T> std::optional<T> ifPresent(std::string_view key) { return ifPresent(key, Codec<T>::decode); }
    template <class F> std::optional<Decoded<F>> ifPresent(std::string_view key, F&& decodeValue) {
        if (!ok()) return std::nullopt;
        return take(detail::readIfPresent(find(key), key, decodeValue));
    }
    template <class T> std::optional<T> lenient(std::string_view key) { return lenient(key, Codec<T>::decode); }
    template <class F> std::optional<Decoded<F>> lenient(std::string_view key, F&& decodeValue) {
        if (!ok()) return std::nullopt;
        return detail::readLenient(find(key), decodeValue);
    }

    // Records a failure found by the caller (an unknown tag, a bad value).
    void fail(JsonError error) {
        if (ok()) error_ = std::move(error);
    }
    void fail(std::string_view key, std::string reason) { fail(JsonError{std::string(key), std::move(reason)}); }

    bool ok() const { return !error_.has_value(); }
    const std::optional<JsonError>& error() const { return error_; }
    // The object being read; null when the value was not an object.
    const Object* object() const { return object_; }

    // Builds the record only when every read succeeded.
    template <class Make> Result<std::invoke_result_t<Make&>> finish(Make&& make) const {
        if (error_) return std::unexpected(*error_);
        return make();
    }

private:
    // The value under `key`, or null. Readers mostly ask for the keys in the order the writer put them, so the
    // entry after the one found last is tried before a search.
    const Value* find(std::string_view key);

    template <class T> T take(Result<T> result) {
        static_assert(std::is_default_constructible_v<T>, "use the free readers for this type");
        if (!result) {
            error_ = std::move(result.error());
            return T{};
        }
        return std::move(*result);
    }

    const Object* object_ = nullptr;
    std::size_t next_ = 0;
    std::optional<JsonError> error_;
};

} // namespace quillory::json
