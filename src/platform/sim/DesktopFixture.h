#pragma once

#include <boost/json/value.hpp>

#include <expected>
#include <string>

namespace quillory::sim {

class SimDesktop;

struct FixtureError {
    std::string path;    // where in the document, such as "apps[0].windows[1].frame"; empty for the whole
    std::string message;
    std::string describe() const { return path.empty() ? message : path + ": " + message; }
    friend bool operator==(const FixtureError&, const FixtureError&) = default;
};

// Applies a desktop description to a fresh desktop. Every key is optional, an unknown key is an error,
// and frames are top-left [[x,y],[w,h]].
std::expected<void, FixtureError> loadDesktopFixture(SimDesktop& desk, const boost::json::value& fixture);

} // namespace quillory::sim
