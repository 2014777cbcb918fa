#pragma once

#include <string>
#include <vector>

namespace quillory {

// Menu and Dock paths as titles and debug texts show them: "File > Export > Save".
std::string joinedMenuPath(const std::vector<std::string>& titles);

} // namespace quillory
