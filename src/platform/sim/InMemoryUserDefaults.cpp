#include "platform/sim/InMemoryUserDefaults.h"

namespace quillory::sim {

using platform::PlistDictionary;
using platform::PlistValue;

std::optional<PlistValue> InMemoryUserDefaults::object(std::string_view key) const {
    std::lock_guard lock(mutex_);
    if (auto* value = platform::findEntry(values_, key)) return *value;
    return std::nullopt;
}

void InMemoryUserDefaults::set(std::string_view key, PlistValue value) {
    {
        std::lock_guard lock(mutex_);
        writes_.push_back({std::string(key), value});
        platform::setEntry(values_, key, std::move(value));
    }
    announceChange(key);
}

void InMemoryUserDefaults::remove(std::string_view key) {
    bool removed = false;
    {
        std::lock_guard lock(mutex_);
        writes_.push_back({std::string(key), std::nullopt});
        removed = platform::removeEntry(values_, key);
    }
    if (removed) announceChange(key);
}

std::vector<InMemoryUserDefaults::Write> InMemoryUserDefaults::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

void InMemoryUserDefaults::clearWrites() {
    std::lock_guard lock(mutex_);
    writes_.clear();
}

PlistDictionary InMemoryUserDefaults::snapshot() const {
    std::lock_guard lock(mutex_);
    return values_;
}

} // namespace quillory::sim
