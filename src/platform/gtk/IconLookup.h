#pragma once

#include "platform/Types.h"

#include <optional>
#include <string_view>
#include <vector>

namespace quillory::gtk {

// The file of a named icon, found the way the freedesktop icon theme rules find it: in the theme, then in the
// themes it inherits from, then in "hicolor", then loose in the icon folders and pixmaps. Reads only files and
// the environment (XDG_DATA_HOME, XDG_DATA_DIRS, HOME), never the toolkit, so any thread may call it.
class IconLookup {
public:
    explicit IconLookup(std::string theme = "hicolor") : theme_(std::move(theme)) {}

    // The best file for `size` pixels: one of a folder made for that size, else the nearest size. A name with
    // a ".png", ".svg" or ".xpm" ending is looked up without it; an absolute path is its own file.
    std::optional<platform::Path> find(std::string_view name, int size) const;

    // Where themes live, in the order they are searched.
    static std::vector<platform::Path> baseFolders();

private:
    std::string theme_;
};

} // namespace quillory::gtk
