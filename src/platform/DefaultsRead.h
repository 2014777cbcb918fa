#pragma once

#include <optional>
#include <type_traits>
#include <utility>

namespace quillory::platform {

// What a typed reader found. It reads like an optional, empty both for a missing key and for a
// value of another kind; `isAbsent` and `isWrongKind` tell those two apart.
template <class T>
class DefaultsRead {
public:
    DefaultsRead() = default;
    DefaultsRead(T value) : value_(std::move(value)) {}
    static DefaultsRead wrongKind() {
        DefaultsRead read;
        read.wrongKind_ = true;
        return read;
    }
    bool isAbsent() const { return !value_ && !wrongKind_; }
    bool isWrongKind() const { return wrongKind_; }

    bool has_value() const { return value_.has_value(); }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const& { return *value_; }
    T&& operator*() && { return *std::move(value_); }
    const T* operator->() const { return &*value_; }
    const T& value() const& { return value_.value(); }
    template <class U>
    T value_or(U&& fallback) const& { return value_.value_or(std::forward<U>(fallback)); }
    operator std::optional<T>() const& { return value_; }
    operator std::optional<T>() && { return std::move(value_); }

    // Compares as the optional it reads as: with a value, an optional or std::nullopt.
    template <class U>
        requires(!std::is_same_v<U, DefaultsRead> && !std::is_same_v<U, std::optional<T>>)
    friend bool operator==(const DefaultsRead& read, const U& other) {
        return read.value_ == other;
    }
    friend bool operator==(const DefaultsRead& read, const std::optional<T>& other) { return read.value_ == other; }
    friend bool operator==(const DefaultsRead& a, const DefaultsRead& b) { return a.value_ == b.value_; }

private:
    std::optional<T> value_;
    bool wrongKind_ = false;
};

} // namespace quillory::platform
