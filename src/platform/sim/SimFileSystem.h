#pragma once

#include "core/Clock.h"
#include "core/Subscription.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace quillory::sim {

enum class FileOp { read, write, writeAtomically, createDirectories, remove, removeAll, copy, move, list };

// One change as a folder watcher would report it.
struct FileChange {
    platform::Path path;
    std::uint32_t events = 0;  // FileEvent bits
    friend bool operator==(const FileChange&, const FileChange&) = default;
};

// An in-memory tree under "/sim", with faults to inject. Thread-safe. Modification times come
// from the given clock, so they follow the test's virtual time.
class SimFileSystem final : public platform::FileSystem {
public:
    explicit SimFileSystem(const Clock& clock, platform::KnownFolders folders = defaultFolders());
    ~SimFileSystem() override;

    static platform::KnownFolders defaultFolders();  // under "/sim/home/user"

    platform::Path knownFolder(platform::KnownFolder folder) const override;
    std::expected<platform::Bytes, platform::IoError> read(const platform::Path& path,
                                                           std::size_t limit = platform::maximumReadSize) const override;
    std::expected<void, platform::IoError> write(const platform::Path& path, std::span<const std::uint8_t> bytes,
                                                 platform::FileMode mode = platform::FileMode::standard) override;
    std::expected<void, platform::IoError> writeAtomically(const platform::Path& path,
                                                           std::span<const std::uint8_t> bytes,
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
    // Held across every user of this file system, as the processes of one machine share their locks.
    std::expected<platform::FolderLock, platform::IoError> lockFolder(const platform::Path& folder) override;

    // --- Arranging, without change notices ---
    void seedFile(const platform::Path& path, std::string_view text);
    void seedFile(const platform::Path& path, platform::Bytes bytes);
    std::optional<platform::FileMode> modeOf(const platform::Path& path) const;

    // --- Faults; each applies once, to the next matching call ---
    // The next `op` that names `path` (as either path of a copy or move) fails with `error`.
    void failNext(FileOp op, const platform::Path& path, platform::IoError error);
    // The next write of `path` stores only the first `kept` bytes and fails with noSpace; an
    // atomic write then removes its temporary file and leaves the old one.
    void shortWriteNext(const platform::Path& path, std::size_t kept);
    // The next atomic write of `path` fails at its rename: the temporary file is removed.
    void failRenameNext(const platform::Path& path, platform::IoError error = platform::IoError::ioFailure);
    // The next atomic write of `path` dies between writing and renaming, as a killed process
    // would: both the complete temporary file and the old file stay. The call reports ioFailure.
    void crashDuringWriteNext(const platform::Path& path);
    // Listings come in an order drawn from the seed instead of sorted.
    void shuffleListings(std::uint64_t seed);

    // --- Another program at work ---
    void touchFromOutside(const platform::Path& path, platform::Bytes bytes);
    void replaceFromOutside(const platform::Path& path, platform::Bytes bytes);  // temporary file + rename

    // --- Observing ---
    // Every change, ours or from outside, in order.
    std::vector<FileChange> changes() const;
    using ChangeListener = std::function<void(const FileChange&)>;
    // Listeners run on the thread that made the change, after the change is complete.
    Subscription onChange(ChangeListener listener);

    static platform::Path normal(const platform::Path& path);

private:
    struct Node {
        bool directory = false;
        platform::Bytes bytes;
        platform::SystemTime modified;
        platform::FileMode mode = platform::FileMode::standard;
    };
    struct Fault {
        FileOp op;
        platform::Path path;
        enum Kind { error, shortWrite, failRename, crash } kind = error;
        platform::IoError code = platform::IoError::other;
        std::size_t kept = 0;
    };
    struct Listeners;

    std::optional<Fault> takeFault(FileOp op, const platform::Path& a, const platform::Path& b = {}) const;
    std::optional<platform::IoError> checkParent(const platform::Path& path) const;
    void store(const platform::Path& path, platform::Bytes bytes, platform::FileMode mode);
    void record(platform::Path path, std::uint32_t events);
    void deliver();
    std::expected<void, platform::IoError> atomicWrite(const platform::Path& path, std::span<const std::uint8_t> bytes,
                                                       platform::FileMode mode, bool faultsApply);
    std::vector<platform::Path> subtree(const platform::Path& root) const;

    const Clock& clock_;
    platform::KnownFolders folders_;
    mutable std::mutex mutex_;
    std::map<platform::Path, Node> nodes_;
    mutable std::vector<Fault> faults_;
    std::optional<std::uint64_t> shuffleSeed_;
    mutable std::uint64_t listings_ = 0;
    std::uint64_t temporaries_ = 0;
    std::vector<FileChange> changes_;
    std::vector<FileChange> undelivered_;
    std::shared_ptr<Listeners> listeners_;
    struct Locks {
        std::mutex mutex;
        std::set<platform::Path> held;
    };
    std::shared_ptr<Locks> locks_ = std::make_shared<Locks>();
};

} // namespace quillory::sim
