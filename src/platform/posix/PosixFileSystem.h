#pragma once

#include "platform/FileSystem.h"

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillory::posix {

// Reads one environment variable; none when it is unset.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;
Environment processEnvironment();

// The known folders by the XDG rules. QUILLORY_HOME, when set, stands for the home folder and
// every folder lies under it with the XDG defaults, so trial runs never touch the user's files. A relative
// QUILLORY_HOME counts from `workingFolder`; an empty one is refused, since the user meant some folder.
std::expected<platform::KnownFolders, std::string> knownFoldersFromEnvironment(const Environment& env,
                                                                               const platform::Path& workingFolder);

class PosixFileSystem final : public platform::FileSystem {
public:
    explicit PosixFileSystem(platform::KnownFolders folders);

    platform::Path knownFolder(platform::KnownFolder folder) const override;
    std::expected<platform::Bytes, platform::IoError> read(const platform::Path& path,
                                                           std::size_t limit = platform::maximumReadSize) const override;
    std::expected<void, platform::IoError> write(const platform::Path& path, std::span<const std::uint8_t> bytes,
                                                 platform::FileMode mode = platform::FileMode::standard) override;
    std::expected<void, platform::IoError> writeAtomically(const platform::Path& path,
                                                           std::span<const std::uint8_t> bytes,
                                                           platform::FileMode mode = platform::FileMode::standard) override;
    std::expected<std::size_t, platform::IoError> removeAbandonedTemporaryFiles(const platform::Path& path) override;
    std::expected<void, platform::IoError> append(const platform::Path& path, std::span<const std::uint8_t> bytes,
                                                  platform::FileMode mode = platform::FileMode::standard) override;
    std::expected<void, platform::IoError> createDirectories(const platform::Path& path) override;
    std::expected<void, platform::IoError> remove(const platform::Path& path) override;
    std::expected<void, platform::IoError> removeAll(const platform::Path& path) override;
    std::expected<void, platform::IoError> copy(const platform::Path& from, const platform::Path& to) override;
    std::expected<void, platform::IoError> move(const platform::Path& from, const platform::Path& to) override;
    bool exists(const platform::Path& path) const override;
    bool isDirectory(const platform::Path& path) const override;
    std::optional<platform::SystemTime> modificationTime(const platform::Path& path) const override;
    std::expected<std::vector<std::string>, platform::IoError> list(const platform::Path& path) const override;
    std::expected<platform::FolderLock, platform::IoError> lockFolder(const platform::Path& folder) override;

    // Test seam: runs after the temporary file is complete and synced, just before the rename.
    void setBeforeRenameHook(std::function<void(const platform::Path& temporary)> hook) { beforeRename_ = std::move(hook); }

private:
    platform::KnownFolders folders_;
    unsigned standardMode_;  // 0666 less the process's umask
    std::function<void(const platform::Path&)> beforeRename_;
};

} // namespace quillory::posix
