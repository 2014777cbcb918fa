#pragma once

#include "platform/UserDefaults.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillory::sim {

// Settings in memory, seeded by the test, with a log of every write to assert on.
class InMemoryUserDefaults final : public platform::UserDefaults {
public:
    struct Write {
        std::string key;
        std::optional<platform::PlistValue> value;  // none for a removal
        friend bool operator==(const Write&, const Write&) = default;
    };

    InMemoryUserDefaults() = default;
    // Seeding is not logged.
    explicit InMemoryUserDefaults(platform::PlistDictionary seed) : values_(std::move(seed)) {}

    std::optional<platform::PlistValue> object(std::string_view key) const override;
    void set(std::string_view key, platform::PlistValue value) override;
    void remove(std::string_view key) override;

    std::vector<Write> writes() const;
    void clearWrites();
    platform::PlistDictionary snapshot() const;

private:
    mutable std::mutex mutex_;
    platform::PlistDictionary values_;
    std::vector<Write> writes_;
};

} // namespace quillory::sim
