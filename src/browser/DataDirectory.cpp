#include "browser/DataDirectory.h"

namespace quillory {

platform::Path dataDirectory(const platform::FileSystem& files) {
    return files.knownFolder(platform::KnownFolder::userLibrary) / "Quillory";
}

void ensureDataDirectory(platform::FileSystem& files) {
    const auto folder = dataDirectory(files);
    if (files.exists(folder)) return;
    (void)files.createDirectories(folder);
}

} // namespace quillory
