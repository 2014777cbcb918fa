#pragma once

#include "platform/Sounds.h"

#include <set>
#include <string>
#include <vector>

namespace quillory::sim {

// Sounds are logged, not heard. The system's named sounds exist unless a test removes one.
class SimSounds final : public platform::Sounds {
public:
    bool play(std::string_view name) override {
        if (missing_.contains(std::string(name))) return false;
        played_.emplace_back(name);
        return true;
    }
    void remove(std::string name) { missing_.insert(std::move(name)); }
    const std::vector<std::string>& played() const { return played_; }

private:
    std::set<std::string> missing_;
    std::vector<std::string> played_;
};

} // namespace quillory::sim
