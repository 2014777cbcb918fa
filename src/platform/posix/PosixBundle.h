#pragma once

#include "platform/Bundle.h"
#include "platform/FileSystem.h"
#include "platform/posix/PosixFileSystem.h"

namespace quillory::posix {

// An installed bundle: <bundle>/Contents/Info.plist and <bundle>/Contents/Resources/.
// Info.plist and Config.plist are read once, at construction.
class PosixBundle final : public platform::Bundle {
public:
    PosixBundle(const platform::FileSystem& files, platform::Path bundlePath);

    // Where the program's bundle lies: $QUILLORY_RESOURCES (the bundle itself or the folder
    // holding "Quillory.app"), then <prefix>/share/quillory beside the executable's bin folder,
    // then "resources" beside the executable (its links followed), and finally the source tree's resources folder.
    static platform::Path locate(const platform::FileSystem& files, const platform::Path& executable,
                                 const Environment& env);

    std::string bundleIdentifier() const override;
    platform::Path bundlePath() const override { return bundlePath_; }
    platform::Path resourcesDir() const override;
    std::optional<platform::Path> resource(std::string_view name, std::string_view ext) const override;
    std::optional<std::string> infoString(std::string_view key) const override;
    std::optional<platform::PlistValue> config() const override { return config_; }
    std::optional<std::string> bundleIdentifierOfBundle(const platform::Path& bundle) const override;

private:
    const platform::FileSystem& files_;
    platform::Path bundlePath_;
    platform::PlistValue info_;
    std::optional<platform::PlistValue> config_;
};

} // namespace quillory::posix
