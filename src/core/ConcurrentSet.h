#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <mutex>
#include <unordered_set>

namespace quillory {

// A set that many threads insert into at once, for walks that split across workers. Sharded, so workers
// that insert different values rarely wait for each other.
template <class T, class Hash = std::hash<T>>
class ConcurrentSet {
public:
    // True when the value was not in the set before.
    bool insert(const T& value) {
        const std::size_t h = Hash{}(value);
        Shard& shard = shards_[h % shardCount];
        std::lock_guard lock(shard.mutex);
        return shard.values.insert(value).second;
    }

private:
    static constexpr std::size_t shardCount = 16;
    struct Shard {
        std::mutex mutex;
        std::unordered_set<T, Hash> values;
    };
    std::array<Shard, shardCount> shards_;
};

} // namespace quillory
