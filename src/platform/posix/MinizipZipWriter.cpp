#include "platform/posix/MinizipZipWriter.h"

#include <zip.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>

namespace quillory::posix {

using platform::Bytes;
using platform::IoError;
using platform::Path;

namespace {

// The archive being built; minizip sees it as a seekable file.
struct MemoryFile {
    Bytes data;
    std::size_t position = 0;
};

voidpf ZCALLBACK memoryOpen(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK memoryRead(voidpf, voidpf stream, void* buffer, uLong size) {
    auto& file = *static_cast<MemoryFile*>(stream);
    const std::size_t available = file.position < file.data.size() ? file.data.size() - file.position : 0;
    const std::size_t count = std::min<std::size_t>(size, available);
    std::memcpy(buffer, file.data.data() + file.position, count);
    file.position += count;
    return static_cast<uLong>(count);
}

uLong ZCALLBACK memoryWrite(voidpf, voidpf stream, const void* buffer, uLong size) {
    auto& file = *static_cast<MemoryFile*>(stream);
    if (file.data.size() < file.position + size) file.data.resize(file.position + size);
    std::memcpy(file.data.data() + file.position, buffer, size);
    file.position += size;
    return size;
}

ZPOS64_T ZCALLBACK memoryTell(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->position; }

long ZCALLBACK memorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto& file = *static_cast<MemoryFile*>(stream);
    ZPOS64_T base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = file.position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = file.data.size(); break;
    default: return -1;
    }
    file.position = static_cast<std::size_t>(base + offset);
    return 0;
}

int ZCALLBACK memoryClose(voidpf, voidpf) { return 0; }
int ZCALLBACK memoryError(voidpf, voidpf) { return 0; }

zip_fileinfo fileInfo(std::optional<platform::SystemTime> modified, bool directory) {
    zip_fileinfo info{};
    const std::time_t seconds = std::chrono::system_clock::to_time_t(modified.value_or(platform::SystemTime{}));
    std::tm local{};
    if (modified && localtime_r(&seconds, &local)) {
        info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
        info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
        info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
        info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
        info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
        info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    } else {
        info.tmz_date = {0, 0, 0, 1, 0, 1980};
    }
    // Unix mode bits in the high half, the DOS directory flag in the low byte.
    info.external_fa = directory ? ((040700UL << 16) | 0x10UL) : (0100600UL << 16);
    return info;
}

class Archive {
public:
    Archive(platform::FileSystem& files, zipFile zip) : files_(files), zip_(zip) {}

    std::expected<void, IoError> add(const Path& file, const std::string& name) {
        if (files_.isDirectory(file)) {
            if (auto added = addEntry(name + "/", {}, files_.modificationTime(file), true); !added) return added;
            auto children = files_.list(file);
            if (!children) return std::unexpected(children.error());
            std::sort(children->begin(), children->end());
            for (const auto& child : *children)
                if (auto added = add(file / child, name + "/" + child); !added) return added;
            return {};
        }
        auto content = files_.read(file);
        if (!content) return std::unexpected(content.error());
        return addEntry(name, *content, files_.modificationTime(file), false);
    }

private:
    std::expected<void, IoError> addEntry(const std::string& name, std::span<const std::uint8_t> content,
                                          std::optional<platform::SystemTime> modified, bool directory) {
        const zip_fileinfo info = fileInfo(modified, directory);
        const int zip64 = content.size() >= 0xffffffffu ? 1 : 0;
        if (zipOpenNewFileInZip64(zip_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  directory ? 0 : Z_DEFLATED, directory ? 0 : Z_DEFAULT_COMPRESSION, zip64) != ZIP_OK)
            return std::unexpected(IoError::ioFailure);
        std::size_t done = 0;
        while (done < content.size()) {
            const auto slice = static_cast<unsigned>(std::min<std::size_t>(content.size() - done, UINT_MAX / 2));
            if (zipWriteInFileInZip(zip_, content.data() + done, slice) != ZIP_OK) {
                zipCloseFileInZip(zip_);
                return std::unexpected(IoError::ioFailure);
            }
            done += slice;
        }
        if (zipCloseFileInZip(zip_) != ZIP_OK) return std::unexpected(IoError::ioFailure);
        return {};
    }

    platform::FileSystem& files_;
    zipFile zip_;
};

} // namespace

std::expected<void, IoError> MinizipZipWriter::write(const Path& archive, std::vector<platform::ZipEntry> entries,
                                                     platform::FileMode mode) {
    MemoryFile memory;
    zlib_filefunc64_def functions{memoryOpen, memoryRead, memoryWrite, memoryTell, memorySeek,
                                  memoryClose, memoryError, &memory};
    zipFile zip = zipOpen2_64("memory", APPEND_STATUS_CREATE, nullptr, &functions);
    if (!zip) return std::unexpected(IoError::ioFailure);

    Archive builder{files_, zip};
    for (const auto& entry : entries) {
        if (auto added = builder.add(entry.file, entry.nameInArchive); !added) {
            zipClose(zip, nullptr);
            return added;
        }
    }
    if (zipClose(zip, nullptr) != ZIP_OK) return std::unexpected(IoError::ioFailure);
    return files_.writeAtomically(archive, memory.data, mode);
}

} // namespace quillory::posix
