#pragma once

#include "platform/FileSystem.h"

namespace quillory {

// The default store folder, "~/Library/Quillory" (the user's data folder on Linux).
platform::Path dataDirectory(const platform::FileSystem& files);

// Creates the data folder, with its parents, when nothing exists at its path; anything already there,
// even a plain file, is left as it is.
void ensureDataDirectory(platform::FileSystem& files);

} // namespace quillory
