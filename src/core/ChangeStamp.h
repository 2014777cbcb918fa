#pragma once

#include <atomic>
#include <cstdint>

namespace quillory {

// A number larger than every one drawn before it, in the whole process. An object draws one on every change, so
// a holder that kept the numbers of what it last saw knows, by comparing them, whether anything changed since.
inline std::uint64_t nextChangeStamp() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace quillory
