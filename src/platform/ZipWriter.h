#pragma once

#include "platform/FileSystem.h"

#include <expected>
#include <string>
#include <vector>

namespace quillory::platform {

struct ZipEntry {
    Path file;
    std::string nameInArchive;
};

// Writes zip archives (deflate at zlib's default level, no password).
class ZipWriter {
public:
    virtual ~ZipWriter() = default;
    // Replaces the archive atomically. A folder entry adds the folder itself and everything below it, under nameInArchive + "/".
    virtual std::expected<void, IoError> write(const Path& archive, std::vector<ZipEntry> entries,
                                               FileMode mode = FileMode::standard) = 0;
};

} // namespace quillory::platform
