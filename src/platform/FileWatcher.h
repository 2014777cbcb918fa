#pragma once

#include "core/Queue.h"
#include "core/Subscription.h"
#include "platform/IoError.h"
#include "platform/Types.h"

#include <cstdint>
#include <expected>
#include <functional>

namespace quillory::platform {

// Kinds of change, combined as bits.
enum FileEvent : std::uint32_t {
    deleted = 1,    // the file was removed
    written = 2,    // new content under the name: written and closed, or another file moved onto it
    extended = 4,
    attrib = 8,     // mode, owner or times changed
    link = 16,      // a file was linked in under the name
    renamed = 32,   // the file was moved away from the name
    revoked = 64,   // the watch ended because its folder went away
};

// Watches one file by its name: the folder is watched, so the watch outlives atomic replacement
// and may start before the file exists. Our own writes raise events too.
class FileWatcher {
public:
    virtual ~FileWatcher() = default;
    // `onChange` receives the FileEvent bits on `queue`, which must outlive the subscription.
    // Fails when the file's folder does not exist.
    virtual std::expected<Subscription, IoError> watch(const Path& file, Queue& queue,
                                                       std::function<void(std::uint32_t events)> onChange) = 0;
};

} // namespace quillory::platform
