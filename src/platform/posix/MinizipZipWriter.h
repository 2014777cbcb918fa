#pragma once

#include "platform/FileSystem.h"
#include "platform/ZipWriter.h"

namespace quillory::posix {

// Builds the archive in memory with minizip and does all its reading and writing through the given
// FileSystem, so the same writer works on the real disk and on the simulated one.
class MinizipZipWriter final : public platform::ZipWriter {
public:
    explicit MinizipZipWriter(platform::FileSystem& files) : files_(files) {}

    std::expected<void, platform::IoError> write(const platform::Path& archive,
                                                 std::vector<platform::ZipEntry> entries,
                                                 platform::FileMode mode = platform::FileMode::standard) override;

private:
    platform::FileSystem& files_;
};

} // namespace quillory::posix
