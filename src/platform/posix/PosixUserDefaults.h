#pragma once

#include "platform/FileSystem.h"
#include "platform/UserDefaults.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

namespace quillory::posix {

// The user's settings in one XML property list, loaded at start. A change is written back
// atomically by a writer thread of its own; changes made before it gets to them go into the
// same write, so a burst of settings costs one write.
class PosixUserDefaults final : public platform::UserDefaults {
public:
    // `file` is usually `defaultsFile(...)`. Its folder is created when the first write needs it. What a killed
    // write left beside it is removed; a file that cannot be read is set aside, and the defaults are used.
    PosixUserDefaults(platform::FileSystem& files, platform::Path file);
    ~PosixUserDefaults() override;  // writes what is pending

    static platform::Path defaultsFile(const platform::FileSystem& files, std::string_view bundleIdentifier);

    std::optional<platform::PlistValue> object(std::string_view key) const override;
    void set(std::string_view key, platform::PlistValue value) override;
    void remove(std::string_view key) override;
    std::vector<std::string> loadNotes() const override { return loadNotes_; }

    // Writes every change made so far before it returns. For tests and shutdown.
    void flush();
    // Whether the last write attempt failed; the next change tries again.
    std::optional<platform::IoError> lastWriteError() const;

private:
    void load();
    void setAside(std::string_view why);
    void writePending();
    void writerLoop();

    platform::FileSystem& files_;
    platform::Path file_;
    std::vector<std::string> loadNotes_;
    // An unreadable file that could not be set aside is never written over.
    bool writesRefused_ = false;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    platform::PlistDictionary values_;
    std::uint64_t generation_ = 0;  // bumped by every change
    std::uint64_t attempted_ = 0;   // the generation last handed to the disk
    std::optional<platform::IoError> lastError_;
    bool stopping_ = false;

    std::mutex writeMutex_;  // keeps the writer thread and `flush` from writing at the same time
    std::thread writer_;
};

} // namespace quillory::posix
