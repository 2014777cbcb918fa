#pragma once

#include <functional>
#include <utility>

namespace quillory::platform {

// A held folder lock; it is released when this goes (or with the process that holds it).
class FolderLock {
public:
    FolderLock() = default;
    explicit FolderLock(std::function<void()> release) : release_(std::move(release)) {}
    FolderLock(FolderLock&& other) noexcept : release_(std::exchange(other.release_, {})) {}
    FolderLock& operator=(FolderLock&& other) noexcept {
        if (this != &other) {
            release();
            release_ = std::exchange(other.release_, {});
        }
        return *this;
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock() { release(); }

    void release() {
        if (auto release = std::exchange(release_, {})) release();
    }

private:
    std::function<void()> release_;
};

} // namespace quillory::platform
