#include "platform/posix/PosixFileSystem.h"

#include "platform/posix/FileDescriptor.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillory::posix {

using platform::Bytes;
using platform::FileMode;
using platform::IoError;
using platform::Path;

namespace {

std::unexpected<IoError> lastError() { return std::unexpected(platform::ioErrorFromErrno(errno)); }

std::unexpected<IoError> fromCode(const std::error_code& ec) {
    return std::unexpected(platform::ioErrorFromErrno(ec.value()));
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

unsigned readUmask() {
    // /proc reports the mask without changing it; umask(2) would have to set it to read it.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("Umask:")) return static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777u;
    return 022;
}

// What the temporary files of atomic writes to `path` are named, in its folder, before their random part.
Path temporaryFilePrefix(const Path& path) { return Path("." + path.filename().string() + ".tmp-"); }

std::string randomSuffix() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 10; ++i) suffix += digits[generator() % 36];
    return suffix;
}

bool syncFolder(const Path& folder) {
    FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return false;
    return ::fsync(fd.get()) == 0;
}

std::optional<Path> absoluteEnvPath(const Environment& env, std::string_view name) {
    auto value = env(name);
    if (!value || value->empty()) return std::nullopt;
    Path path(*value);
    // The XDG rules ignore relative values.
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

// Opens with `flags` added to a plain creating write, then writes everything; write and append differ only there.
std::expected<void, IoError> writeInPlace(const Path& path, int flags, std::span<const std::uint8_t> bytes,
                                          FileMode mode) {
    auto permissions = mode == FileMode::ownerOnly ? 0600u : 0666u;
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, permissions));
    if (!fd.valid()) return lastError();
    // An existing file keeps its mode unless it has to become private, even when someone else created it wider.
    // A change of mode is written to the disk's journal, so it is made only when needed: the log appends a line
    // for every recorded event.
    if (mode == FileMode::ownerOnly) {
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0) return lastError();
        if ((info.st_mode & 07777) != 0600 && ::fchmod(fd.get(), 0600) != 0) return lastError();
    }
    if (!writeAll(fd.get(), bytes)) return lastError();
    if (!fd.close()) return lastError();
    return {};
}

} // namespace

Environment processEnvironment() {
    return [](std::string_view name) -> std::optional<std::string> {
        if (const char* value = std::getenv(std::string(name).c_str())) return std::string(value);
        return std::nullopt;
    };
}

std::expected<platform::KnownFolders, std::string> knownFoldersFromEnvironment(const Environment& env,
                                                                               const Path& workingFolder) {
    if (auto relocated = env("QUILLORY_HOME")) {
        if (relocated->empty()) return std::unexpected("QUILLORY_HOME is set but empty; name a folder or unset it");
        return platform::KnownFolders::underHome((workingFolder / *relocated).lexically_normal());
    }

    Path home;
    if (auto h = absoluteEnvPath(env, "HOME")) home = *h;
    else if (auto* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    else home = "/";

    auto folders = platform::KnownFolders::underHome(home);
    if (auto p = absoluteEnvPath(env, "XDG_DATA_HOME")) folders.userLibrary = *p;
    if (auto p = absoluteEnvPath(env, "XDG_CONFIG_HOME")) folders.applicationSupport = *p;
    if (auto p = absoluteEnvPath(env, "XDG_STATE_HOME")) folders.appState = *p / "quillory";
    if (auto p = absoluteEnvPath(env, "XDG_CACHE_HOME")) folders.appCache = *p / "quillory";
    return folders;
}

PosixFileSystem::PosixFileSystem(platform::KnownFolders folders)
    : folders_(std::move(folders)), standardMode_(0666u & ~readUmask()) {}

Path PosixFileSystem::knownFolder(platform::KnownFolder folder) const { return folders_.at(folder); }

std::expected<Bytes, IoError> PosixFileSystem::read(const Path& path, std::size_t limit) const {
    // Without O_NONBLOCK, opening a pipe waits for its writer, and that could be for ever.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) return lastError();
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return lastError();
    if (S_ISDIR(info.st_mode)) return std::unexpected(IoError::isADirectory);
    // A device such as /dev/zero never ends, and a pipe or socket may never answer.
    if (!S_ISREG(info.st_mode)) return std::unexpected(IoError::notARegularFile);
    if (info.st_size > 0 && static_cast<std::uint64_t>(info.st_size) > limit) return std::unexpected(IoError::tooLarge);

    Bytes bytes;
    if (info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        auto n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        if (n == 0) break;
        // A file that grows while it is read, or one that tells no size (as in /proc), is held to the limit too.
        if (static_cast<std::size_t>(n) > limit - bytes.size()) return std::unexpected(IoError::tooLarge);
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

std::expected<void, IoError> PosixFileSystem::write(const Path& path, std::span<const std::uint8_t> bytes,
                                                    FileMode mode) {
    return writeInPlace(path, O_TRUNC, bytes, mode);
}

std::expected<void, IoError> PosixFileSystem::append(const Path& path, std::span<const std::uint8_t> bytes,
                                                     FileMode mode) {
    // O_APPEND puts each write at the end as one unit, so concurrent appenders never overwrite each other.
    return writeInPlace(path, O_APPEND, bytes, mode);
}

std::expected<void, IoError> PosixFileSystem::writeAtomically(const Path& path, std::span<const std::uint8_t> bytes,
                                                              FileMode mode) {
    auto folder = path.parent_path();
    if (!path.has_filename()) return std::unexpected(IoError::isADirectory);

    Path temporary;
    FileDescriptor fd;
    for (int attempt = 0; attempt < 16 && !fd.valid(); ++attempt) {
        temporary = folder / (temporaryFilePrefix(path).string() + randomSuffix());
        fd.reset(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!fd.valid()) {
            if (errno != EEXIST) return lastError();
            continue;
        }
        // Held until the rename, so a clean-up sees the file is in use. One that removed it between our open
        // and our lock leaves no link to it: then another name is taken.
        struct stat info {};
        if (::flock(fd.get(), LOCK_EX) != 0 || ::fstat(fd.get(), &info) != 0 || info.st_nlink == 0) fd.reset();
    }
    if (!fd.valid()) return std::unexpected(IoError::alreadyExists);

    auto fail = [&](int code) -> std::unexpected<IoError> {
        ::unlink(temporary.c_str());
        return std::unexpected(platform::ioErrorFromErrno(code));
    };
    if (mode == FileMode::standard && ::fchmod(fd.get(), standardMode_) != 0) return fail(errno);
    if (!writeAll(fd.get(), bytes)) return fail(errno);
    if (::fsync(fd.get()) != 0) return fail(errno);
    if (beforeRename_) beforeRename_(temporary);
    if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(errno);
    // Without this the rename itself may be lost in a power cut, leaving the old file.
    if (!syncFolder(folder)) return lastError();
    if (!fd.close()) return lastError();
    return {};
}

std::expected<std::size_t, IoError> PosixFileSystem::removeAbandonedTemporaryFiles(const Path& path) {
    auto names = list(path.parent_path());
    if (!names) return std::unexpected(names.error());
    const std::string prefix = temporaryFilePrefix(path).string();
    std::size_t removed = 0;
    for (const auto& name : *names) {
        if (!name.starts_with(prefix)) continue;
        const Path temporary = path.parent_path() / name;
        FileDescriptor fd(::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        if (!fd.valid()) continue;
        struct stat info {};
        // A writer that still runs holds its lock; a killed one held it only as long as it lived.
        if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (::unlink(temporary.c_str()) == 0) ++removed;
    }
    return removed;
}

std::expected<void, IoError> PosixFileSystem::createDirectories(const Path& path) {
    Path prefix;
    for (const auto& part : path.lexically_normal()) {
        if (part.empty()) continue;
        prefix /= part;
        if (::mkdir(prefix.c_str(), 0700) == 0) continue;
        if (errno != EEXIST) return lastError();
        struct stat info {};
        if (::stat(prefix.c_str(), &info) != 0) return lastError();
        if (!S_ISDIR(info.st_mode)) return std::unexpected(IoError::notADirectory);
    }
    return {};
}

std::expected<void, IoError> PosixFileSystem::remove(const Path& path) {
    if (::unlink(path.c_str()) == 0) return {};
    if (errno != EISDIR) return lastError();
    if (::rmdir(path.c_str()) == 0) return {};
    return lastError();
}

std::expected<void, IoError> PosixFileSystem::removeAll(const Path& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (ec) return fromCode(ec);
    return {};
}

std::expected<void, IoError> PosixFileSystem::copy(const Path& from, const Path& to) {
    std::error_code ec;
    auto status = std::filesystem::symlink_status(to, ec);
    if (!ec && std::filesystem::exists(status)) return std::unexpected(IoError::alreadyExists);
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, ec);
    if (ec) return fromCode(ec);
    return {};
}

std::expected<void, IoError> PosixFileSystem::move(const Path& from, const Path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return lastError();
    return {};
}

bool PosixFileSystem::exists(const Path& path) const {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool PosixFileSystem::isDirectory(const Path& path) const {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<platform::SystemTime> PosixFileSystem::modificationTime(const Path& path) const {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    auto since = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
    return platform::SystemTime(std::chrono::duration_cast<platform::SystemTime::duration>(since));
}

std::expected<std::vector<std::string>, IoError> PosixFileSystem::list(const Path& path) const {
    std::error_code ec;
    std::filesystem::directory_iterator it(path, ec);
    if (ec) return fromCode(ec);
    std::vector<std::string> names;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) return fromCode(ec);
        names.push_back(it->path().filename().string());
    }
    if (ec) return fromCode(ec);
    return names;
}

std::expected<platform::FolderLock, IoError> PosixFileSystem::lockFolder(const Path& folder) {
    // flock, not fcntl: its lock belongs to this open folder, so a second open in the same process is refused as
    // well and no unrelated close elsewhere in the process drops it. Close-on-exec keeps children from holding it.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(platform::ioErrorFromErrno(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        return std::unexpected(code == EWOULDBLOCK ? IoError::locked : platform::ioErrorFromErrno(code));
    }
    return platform::FolderLock([fd] { ::close(fd); });
}

} // namespace quillory::posix
