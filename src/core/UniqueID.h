#pragma once

#include <cstdint>

namespace quillory {

// The next id from the one program-wide counter: 1 first, never reset, unique across every use and thread.
std::int64_t nextUniqueID();

} // namespace quillory
