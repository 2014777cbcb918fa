#include "platform/sim/SimFontMetrics.h"

#include "core/Text.h"

namespace quillory::sim {

double SimFontMetrics::textWidth(std::string_view, double size, std::string_view text) {
    return 0.5 * size * static_cast<double>(text::graphemeCount(text));
}

bool SimFontMetrics::hasFamily(std::string_view fontName) {
    std::lock_guard lock(mutex_);
    return families_.contains(fontName);
}

void SimFontMetrics::setFamilies(std::vector<std::string> families) {
    std::lock_guard lock(mutex_);
    families_ = {families.begin(), families.end()};
}

} // namespace quillory::sim
