#include "actions/MenuPath.h"

namespace quillory {

std::string joinedMenuPath(const std::vector<std::string>& titles) {
    std::string out;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        if (i > 0) out += " > ";
        out += titles[i];
    }
    return out;
}

} // namespace quillory
