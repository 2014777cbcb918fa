#pragma once

#include "platform/Bundle.h"

#include <map>
#include <mutex>
#include <set>

namespace quillory::sim {

// The program's bundle as a test describes it.
struct SimBundleContents {
    std::string identifier = std::string(platform::defaultBundleIdentifier);
    platform::Path bundlePath = "/sim/Applications/Quillory.app";
    platform::PlistDictionary info = {
        {"CFBundleShortVersionString", "1.0"},
        {"CFBundleVersion", "1"},
        {"MinimumSupportedExtensionVersion", "1.0"},
        {"NSHumanReadableCopyright", "Copyright © Quillory"},
    };
    std::optional<platform::PlistValue> config = platform::PlistValue(platform::PlistDictionary{});
    // Paths relative to the resources folder, with their extensions ("editor/index.html").
    std::set<std::string> resources;
};

class SimBundle final : public platform::Bundle {
public:
    SimBundle() : SimBundle(SimBundleContents{}) {}
    explicit SimBundle(SimBundleContents contents) : contents_(std::move(contents)) {}

    // Another bundle that `bundleIdentifierOfBundle` answers for (the installed sim apps).
    void addOtherBundle(const platform::Path& bundle, std::string identifier);

    std::string bundleIdentifier() const override { return contents_.identifier; }
    platform::Path bundlePath() const override { return contents_.bundlePath; }
    platform::Path resourcesDir() const override { return contents_.bundlePath / "Contents" / "Resources"; }
    std::optional<platform::Path> resource(std::string_view name, std::string_view ext) const override;
    std::optional<std::string> infoString(std::string_view key) const override;
    std::optional<platform::PlistValue> config() const override;
    std::optional<std::string> bundleIdentifierOfBundle(const platform::Path& bundle) const override;

private:
    SimBundleContents contents_;
    mutable std::mutex mutex_;
    std::map<platform::Path, std::string> others_;
};

} // namespace quillory::sim
