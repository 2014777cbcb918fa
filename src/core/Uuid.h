#pragma once

#include <boost/uuid/uuid.hpp>

#include <algorithm>
#include <array>
#include <compare>
#include <cstring>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// A 128-bit identifier. Its text is the canonical 36-character form in upper
// case; parsing accepts that form in either case and nothing else.
class Uuid {
public:
    Uuid() = default; // the nil UUID

    static Uuid random();
    static std::optional<Uuid> parse(std::string_view text);

    std::string string() const;
    // The same text without a heap allocation, for writers that copy it at once.
    std::array<char, 36> text() const;
    bool isNil() const { return value_.is_nil(); }
    std::size_t hash() const;

    friend bool operator==(const Uuid&, const Uuid&) = default;
    // By bytes as unsigned values, which is what memcmp compares.
    friend std::strong_ordering operator<=>(const Uuid& a, const Uuid& b) {
        return std::memcmp(a.value_.data, b.value_.data, sizeof a.value_.data) <=> 0;
    }

private:
    explicit Uuid(const boost::uuids::uuid& value) : value_(value) {}
    boost::uuids::uuid value_{};
};

} // namespace quillory

template <> struct std::hash<quillory::Uuid> {
    std::size_t operator()(const quillory::Uuid& id) const noexcept { return id.hash(); }
};
