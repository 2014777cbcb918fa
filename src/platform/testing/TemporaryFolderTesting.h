#pragma once

// The one temporary folder tests make: a fresh folder under the system's temporary folder, removed afterwards
// unless the test keeps it to be looked at.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace quillory::testing {

class TemporaryFolder {
public:
    // The folder's name is `prefix` and six random characters, so that what a failed test leaves says whose it is.
    explicit TemporaryFolder(std::string_view prefix = "quillory-test-") {
        auto pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder() {
        std::error_code ec;
        if (!kept_ && !path_.empty()) std::filesystem::remove_all(path_, ec);
    }

    // Empty when no folder could be made.
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Leaves the folder in place, as a failed test does for whoever looks into it.
    void keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    bool kept_ = false;
};

} // namespace quillory::testing
