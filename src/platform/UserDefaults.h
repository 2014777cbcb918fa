#pragma once

#include "platform/Types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillory::platform {

// The user's settings: one dictionary of property-list values that outlives the process.
// Safe to use from any thread; a write is seen by every later read.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;
    virtual std::optional<PlistValue> object(std::string_view key) const = 0;
    virtual void set(std::string_view key, PlistValue value) = 0;
    virtual void remove(std::string_view key) = 0;
};

// Typed readers. A missing key and a value of another kind both read as absent; `object`
// tells the two apart for the rare caller that cares.
//
// `boolean` and `integer` convert as settings conventionally do: numbers and numeric text
// are converted (an integer from a fraction is truncated, out-of-range values are absent),
// and `boolean` also accepts the texts "YES"/"NO"/"true"/"false" in any case.
std::optional<bool> boolean(const UserDefaults& defaults, std::string_view key);
std::optional<std::int64_t> integer(const UserDefaults& defaults, std::string_view key);
// Integers and reals, as a real.
std::optional<double> real(const UserDefaults& defaults, std::string_view key);
std::optional<std::string> string(const UserDefaults& defaults, std::string_view key);
std::optional<Bytes> data(const UserDefaults& defaults, std::string_view key);
std::optional<SystemTime> date(const UserDefaults& defaults, std::string_view key);
std::optional<PlistArray> array(const UserDefaults& defaults, std::string_view key);
std::optional<PlistDictionary> dictionary(const UserDefaults& defaults, std::string_view key);

// The same conversions on a value already in hand.
std::optional<bool> booleanValue(const PlistValue& value);
std::optional<std::int64_t> integerValue(const PlistValue& value);

} // namespace quillory::platform
