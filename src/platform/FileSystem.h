#pragma once

#include "platform/FolderLock.h"
#include "platform/IoError.h"
#include "platform/Types.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quillory::platform {

enum class KnownFolder { home, documents, desktop, userLibrary, applicationSupport, appState, appCache };

// Where each known folder lies. The defaults follow the XDG layout below one home folder.
struct KnownFolders {
    Path home, documents, desktop, userLibrary, applicationSupport, appState, appCache;

    static KnownFolders underHome(const Path& home);
    const Path& at(KnownFolder folder) const;
};

// Files we create that hold the user's data privately (logs, the store) are owner-only.
enum class FileMode { standard, ownerOnly };

class FileSystem;

// The most a read takes: no export, store or setting of ours comes near it, and a larger file is refused rather
// than held in memory.
inline constexpr std::size_t maximumReadSize = std::size_t(1) << 30;

// Where a file that did not load is moved, beside itself, so that nothing saves over it:
// "<name>.unreadable-<yyyyMMdd-HHmmss>", with "-2", "-3", … when that name is taken.
Path setAsideName(const FileSystem& files, const Path& file, SystemTime now);

// Thread-safe. Every call is independent; nothing is cached.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual Path knownFolder(KnownFolder folder) const = 0;

    // A regular file's whole contents; anything else (a folder, a pipe, a device) is refused without waiting, and so
    // is a file larger than `limit`.
    virtual std::expected<Bytes, IoError> read(const Path& path, std::size_t limit = maximumReadSize) const = 0;
    // Replaces the file in place; a reader may see it half-written.
    virtual std::expected<void, IoError> write(const Path& path, std::span<const std::uint8_t> bytes,
                                               FileMode mode = FileMode::standard) = 0;
    // Readers see either the old or the new file, never a mix. Never creates folders.
    virtual std::expected<void, IoError> writeAtomically(const Path& path, std::span<const std::uint8_t> bytes,
                                                         FileMode mode = FileMode::standard) = 0;
    // Removes what atomic writes to `path` left behind when they were killed: the temporary files that no
    // writer still holds. Gives how many went. The fallback finds none, for implementations that leave none.
    virtual std::expected<std::size_t, IoError> removeAbandonedTemporaryFiles(const Path& path);
    // Adds the bytes at the end of the file in one write, creating the file (with `mode`) when missing;
    // never creates folders. The fallback rewrites the whole file; implementations should append in place.
    virtual std::expected<void, IoError> append(const Path& path, std::span<const std::uint8_t> bytes,
                                                FileMode mode = FileMode::standard);
    // Folders it creates are owner-only; existing ones are left as they are.
    virtual std::expected<void, IoError> createDirectories(const Path& path) = 0;
    // Removes a file or an empty folder.
    virtual std::expected<void, IoError> remove(const Path& path) = 0;
    // Removes a file or a folder with everything in it; a missing path is not an error.
    virtual std::expected<void, IoError> removeAll(const Path& path) = 0;
    // Copies a file, or a folder with everything in it. The target must not exist.
    virtual std::expected<void, IoError> copy(const Path& from, const Path& to) = 0;
    // Renames within a file system; replaces a file at the target.
    virtual std::expected<void, IoError> move(const Path& from, const Path& to) = 0;

    virtual bool exists(const Path& path) const = 0;
    virtual bool isDirectory(const Path& path) const = 0;
    virtual std::optional<SystemTime> modificationTime(const Path& path) const = 0;
    // The names in a folder, in no particular order.
    virtual std::expected<std::vector<std::string>, IoError> list(const Path& path) const = 0;
    // An advisory lock on an existing folder, exclusive among every process of the machine (and every holder in
    // this one). Never waits: `locked` while someone else holds it.
    virtual std::expected<FolderLock, IoError> lockFolder(const Path& folder) = 0;
};

// "~/x" for a path inside `home`, the path unchanged otherwise. Compares whole components,
// so a sibling folder whose name merely starts with the home folder's name stays in full.
std::string abbreviatingWithTilde(const Path& path, const Path& home);
// "~" and "~/x" become paths in `home`; other texts (including "~user") are taken as they stand.
Path expandingTilde(std::string_view text, const Path& home);

} // namespace quillory::platform
