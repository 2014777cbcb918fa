#include "core/UniqueID.h"

#include <atomic>

namespace quillory {

namespace {
// Kept out of the header so that nothing but nextUniqueID can change it.
std::atomic<std::int64_t> programWideIDCounter{0};
} // namespace

std::int64_t nextUniqueID() { return programWideIDCounter.fetch_add(1, std::memory_order_relaxed) + 1; }

} // namespace quillory
