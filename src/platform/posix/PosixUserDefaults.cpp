#include "platform/posix/PosixUserDefaults.h"

#include "platform/posix/PlistCodec.h"

#include <chrono>

namespace quillory::posix {

using platform::PlistDictionary;
using platform::PlistValue;

PosixUserDefaults::PosixUserDefaults(platform::FileSystem& files, platform::Path file)
    : files_(files), file_(std::move(file)) {
    load();
    writer_ = std::thread([this] { writerLoop(); });
}

void PosixUserDefaults::load() {
    if (auto removed = files_.removeAbandonedTemporaryFiles(file_); removed && *removed > 0)
        loadNotes_.push_back("Removed " + std::to_string(*removed) + " temporary files of interrupted settings writes");
    auto bytes = files_.read(file_);
    if (!bytes) {
        // None yet is the first launch.
        if (bytes.error() != platform::IoError::notFound) setAside(platform::description(bytes.error()));
        return;
    }
    auto root = parsePlist(*bytes);
    auto* dict = root ? root->get<PlistDictionary>() : nullptr;
    if (!dict) return setAside("it is not a settings file, or it is damaged");
    values_ = std::move(*dict);
}

void PosixUserDefaults::setAside(std::string_view why) {
    const auto target = platform::setAsideName(files_, file_, std::chrono::system_clock::now());
    if (auto moved = files_.move(file_, target); !moved) {
        writesRefused_ = true;
        loadNotes_.push_back("The settings in " + file_.string() + " could not be read (" + std::string(why) +
                             ") nor set aside (" + std::string(platform::description(moved.error())) +
                             "); the defaults are used and not saved over them");
        return;
    }
    loadNotes_.push_back("The settings could not be read (" + std::string(why) + "); set aside as " +
                         target.string() + ", and the defaults are used");
}

PosixUserDefaults::~PosixUserDefaults() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    writer_.join();
    writePending();
}

platform::Path PosixUserDefaults::defaultsFile(const platform::FileSystem& files, std::string_view bundleIdentifier) {
    return files.knownFolder(platform::KnownFolder::applicationSupport) / "quillory" /
           (std::string(bundleIdentifier) + ".plist");
}

std::optional<PlistValue> PosixUserDefaults::object(std::string_view key) const {
    std::lock_guard lock(mutex_);
    if (auto* value = platform::findEntry(values_, key)) return *value;
    return std::nullopt;
}

void PosixUserDefaults::set(std::string_view key, PlistValue value) {
    {
        std::lock_guard lock(mutex_);
        platform::setEntry(values_, key, std::move(value));
        ++generation_;
    }
    wake_.notify_one();
    announceChange(key);
}

void PosixUserDefaults::remove(std::string_view key) {
    {
        std::lock_guard lock(mutex_);
        if (!platform::removeEntry(values_, key)) return;
        ++generation_;
    }
    wake_.notify_one();
    announceChange(key);
}

void PosixUserDefaults::flush() { writePending(); }

std::optional<platform::IoError> PosixUserDefaults::lastWriteError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

void PosixUserDefaults::writePending() {
    std::lock_guard writing(writeMutex_);
    PlistDictionary snapshot;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (attempted_ == generation_) return;
        snapshot = values_;
        generation = generation_;
        attempted_ = generation;
    }
    if (writesRefused_) return;
    auto bytes = xmlPlist(PlistValue(std::move(snapshot)));
    auto result = files_.createDirectories(file_.parent_path());
    if (result) result = files_.writeAtomically(file_, bytes);
    std::lock_guard lock(mutex_);
    lastError_ = result ? std::nullopt : std::optional(result.error());
}

void PosixUserDefaults::writerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || attempted_ != generation_; });
        if (stopping_) return;
        lock.unlock();
        writePending();
        lock.lock();
    }
}

} // namespace quillory::posix
