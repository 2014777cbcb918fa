#include "platform/WebView.h"

#include <algorithm>
#include <vector>

namespace quillory::platform {

bool liesInFolder(const Path& file, const Path& folder) {
    if (!file.is_absolute() || !folder.is_absolute()) return false;
    const Path f = file.lexically_normal(), d = folder.lexically_normal();
    // "/a/b/" ends in an empty element; it names the same folder as "/a/b".
    std::vector<Path> folderParts(d.begin(), d.end());
    if (!folderParts.empty() && folderParts.back().empty()) folderParts.pop_back();
    auto [fi, di] = std::mismatch(f.begin(), f.end(), folderParts.begin(), folderParts.end());
    return di == folderParts.end() && fi != f.end() && !fi->empty();
}

} // namespace quillory::platform
