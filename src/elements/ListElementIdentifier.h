#pragma once

#include "core/Json.h"
#include "core/LocaleSettings.h"

#include <cstdint>
#include <string>
#include <variant>

namespace quillory {

// Which item of a list a web page click means. Deliberately without equality: callers test cases.
struct ListElementIdentifier {
    struct NthFromFirst {
        std::int64_t n;
    };
    struct NthFromLast {
        std::int64_t n;
    };
    struct First {};
    struct Last {};

    std::variant<NthFromFirst, NthFromLast, First, Last> kind = First{};

    static ListElementIdentifier nthFromFirst(std::int64_t n) { return {NthFromFirst{n}}; }
    static ListElementIdentifier nthFromLast(std::int64_t n) { return {NthFromLast{n}}; }
    static ListElementIdentifier first() { return {First{}}; }
    static ListElementIdentifier last() { return {Last{}}; }
    template <class Case> bool is() const { return std::holds_alternative<Case>(kind); }

    // "first", "last", "3rd", "2nd from last".
    std::string userVisibleDescription(const LocaleSettings& locale) const;

    json::Object toJson() const;
    static json::Result<ListElementIdentifier> fromJson(const json::Value& v);
};

// The number in the locale's ordinal words, else in plain decimal digits.
std::string ordinalString(std::int64_t n, const LocaleSettings& locale);

} // namespace quillory
