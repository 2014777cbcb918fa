#pragma once

#include "platform/FontMetrics.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace quillory::sim {

// Every font is as wide as half its size per character, and only the families the desktop lists are installed
// (none unless a test or fixture names them). A font name counts as installed when it is listed as it stands.
class SimFontMetrics final : public platform::FontMetrics {
public:
    double textWidth(std::string_view fontName, double size, std::string_view text) override;
    bool hasFamily(std::string_view fontName) override;

    void setFamilies(std::vector<std::string> families);

private:
    std::mutex mutex_;
    std::set<std::string, std::less<>> families_;
};

} // namespace quillory::sim
