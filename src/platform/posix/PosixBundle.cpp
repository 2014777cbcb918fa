#include "platform/posix/PosixBundle.h"

#include "platform/posix/PlistCodec.h"

#include <filesystem>
#include <system_error>

namespace quillory::posix {

using platform::Path;
using platform::PlistDictionary;
using platform::PlistValue;

namespace {

constexpr std::string_view bundleName = "Quillory.app";

std::optional<PlistValue> readDictionary(const platform::FileSystem& files, const Path& path) {
    auto bytes = files.read(path);
    if (!bytes) return std::nullopt;
    auto value = parsePlist(*bytes);
    if (!value || !value->is<PlistDictionary>()) return std::nullopt;
    return value;
}

std::optional<std::string> stringEntry(const PlistValue& dict, std::string_view key) {
    if (auto* v = dict.find(key))
        if (auto* s = v->get<std::string>()) return *s;
    return std::nullopt;
}

} // namespace

PosixBundle::PosixBundle(const platform::FileSystem& files, Path bundlePath)
    : files_(files), bundlePath_(std::move(bundlePath)),
      info_(readDictionary(files, bundlePath_ / "Contents" / "Info.plist").value_or(PlistValue(PlistDictionary{}))),
      config_(readDictionary(files, resourcesDir() / "Config.plist")) {}

Path PosixBundle::locate(const platform::FileSystem& files, const Path& executable, const Environment& env) {
    auto isBundle = [&](const Path& p) { return files.exists(p / "Contents" / "Info.plist"); };
    if (auto value = env("QUILLORY_RESOURCES"); value && !value->empty()) {
        Path given(*value);
        if (isBundle(given)) return given;
        if (isBundle(given / bundleName)) return given / bundleName;
    }
    // The program is named by a link ("/proc/self/exe", or one on the PATH into an installed tree): its folder
    // is the one the link leads to.
    std::error_code unresolved;
    auto real = std::filesystem::canonical(executable, unresolved);
    auto bin = (unresolved ? executable : real).parent_path();
    for (const auto& candidate : {bin.parent_path() / "share" / "quillory" / bundleName, bin / "resources" / bundleName})
        if (isBundle(candidate)) return candidate;
    return Path(QUILLORY_RESOURCES_FALLBACK) / bundleName;
}

std::string PosixBundle::bundleIdentifier() const {
    return stringEntry(info_, platform::infoKey::bundleIdentifier).value_or(std::string(platform::defaultBundleIdentifier));
}

Path PosixBundle::resourcesDir() const { return bundlePath_ / "Contents" / "Resources"; }

std::optional<Path> PosixBundle::resource(std::string_view name, std::string_view ext) const {
    std::string file(name);
    if (!ext.empty()) file += "." + std::string(ext);
    auto path = resourcesDir() / file;
    if (!files_.exists(path)) return std::nullopt;
    return path;
}

std::optional<std::string> PosixBundle::infoString(std::string_view key) const { return stringEntry(info_, key); }

std::optional<std::string> PosixBundle::bundleIdentifierOfBundle(const Path& bundle) const {
    auto info = readDictionary(files_, bundle / "Contents" / "Info.plist");
    if (!info) return std::nullopt;
    return stringEntry(*info, platform::infoKey::bundleIdentifier);
}

} // namespace quillory::posix
