#pragma once

// Arithmetic on numbers read from stored or imported files: it saturates
// instead of overflowing, and conversions from double are range-checked.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace quillory {

template <std::integral T> constexpr T saturatingAdd(T a, T b) {
    T result;
    if (!__builtin_add_overflow(a, b, &result)) return result;
    return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

template <std::integral T> constexpr T saturatingSub(T a, T b) {
    T result;
    if (!__builtin_sub_overflow(a, b, &result)) return result;
    return b > 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

template <std::integral T> constexpr T saturatingMul(T a, T b) {
    T result;
    if (!__builtin_mul_overflow(a, b, &result)) return result;
    return ((a < 0) != (b < 0)) ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

// The value truncated toward zero, or none when it is not finite or does not fit.
template <std::integral To> constexpr std::optional<To> checkedCast(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    double whole = std::trunc(value);
    // Both bounds are powers of two, so they are exact doubles.
    constexpr double lowest = static_cast<double>(std::numeric_limits<To>::min());
    const double pastHighest = std::ldexp(1.0, std::numeric_limits<To>::digits);
    if (whole < lowest || whole >= pastHighest) return std::nullopt;
    return static_cast<To>(whole);
}

// Truncated toward zero and clamped to the range of `To`; NaN gives 0.
template <std::integral To> constexpr To saturatingCast(double value) {
    if (std::isnan(value)) return 0;
    if (auto fits = checkedCast<To>(value)) return *fits;
    return value < 0 ? std::numeric_limits<To>::min() : std::numeric_limits<To>::max();
}

template <std::integral To, std::integral From> constexpr To saturatingCast(From value) {
    if (std::cmp_less(value, std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
    if (std::cmp_greater(value, std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
    return static_cast<To>(value);
}

// A duration taken from a stored value never exceeds one day.
inline constexpr std::int64_t maximumStoredDurationMilliseconds = 86'400'000;

template <std::integral T> constexpr T clampedStoredDurationMilliseconds(T milliseconds) {
    if (std::cmp_less(milliseconds, 0)) return 0;
    if (std::cmp_greater(milliseconds, maximumStoredDurationMilliseconds))
        return static_cast<T>(maximumStoredDurationMilliseconds);
    return milliseconds;
}

} // namespace quillory
