#pragma once

#include "core/Subject.h"
#include "platform/DefaultsRead.h"
#include "platform/Types.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quillory::platform {

// The user's settings: one dictionary of property-list values that outlives the process.
// Safe to use from any thread; a write is seen by every later read.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;
    virtual std::optional<PlistValue> object(std::string_view key) const = 0;
    virtual void set(std::string_view key, PlistValue value) = 0;
    virtual void remove(std::string_view key) = 0;

    // The key of every write and removal made through this object, sent on the writing thread once reads see the
    // change; a subscriber on another queue crosses with `receiveOn`.
    Publisher<std::string> changes() const { return changes_.publisher(); }

    // What loading the settings found that the user should be told, such as a file set aside; said once, at start.
    virtual std::vector<std::string> loadNotes() const { return {}; }
    // From now on, the first time a typed reader finds a value of the wrong kind under a key, whose default is then
    // used, `report` hears that key: once per key, on the reading thread. An empty function stops the reports.
    void onWrongKind(std::function<void(std::string_view key)> report);
    void noteWrongKind(std::string_view key) const;

protected:
    // Implementations call this after each change, outside their own locks.
    void announceChange(std::string_view key) const { changes_.send(std::string(key)); }

private:
    Subject<std::string> changes_;
    mutable std::mutex wrongKindMutex_;
    std::function<void(std::string_view)> wrongKindReport_;
    mutable std::set<std::string, std::less<>> wrongKindKeys_;
};

// Typed readers.
//
// `boolean` and `integer` convert as settings conventionally do: numbers and numeric text
// are converted (an integer from a fraction is truncated; out-of-range values count as the
// wrong kind), and `boolean` also accepts the texts "YES"/"NO"/"true"/"false" in any case.
DefaultsRead<bool> boolean(const UserDefaults& defaults, std::string_view key);
DefaultsRead<std::int64_t> integer(const UserDefaults& defaults, std::string_view key);
// Integers and reals, as a real.
DefaultsRead<double> real(const UserDefaults& defaults, std::string_view key);
DefaultsRead<std::string> string(const UserDefaults& defaults, std::string_view key);
DefaultsRead<Bytes> data(const UserDefaults& defaults, std::string_view key);
DefaultsRead<SystemTime> date(const UserDefaults& defaults, std::string_view key);
DefaultsRead<PlistArray> array(const UserDefaults& defaults, std::string_view key);
DefaultsRead<PlistDictionary> dictionary(const UserDefaults& defaults, std::string_view key);

// The same conversions on a value already in hand.
std::optional<bool> booleanValue(const PlistValue& value);
std::optional<std::int64_t> integerValue(const PlistValue& value);

} // namespace quillory::platform
