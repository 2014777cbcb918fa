#include "platform/sim/SimBundle.h"

#include "platform/sim/SimFileSystem.h"

namespace quillory::sim {

void SimBundle::addOtherBundle(const platform::Path& bundle, std::string identifier) {
    std::lock_guard lock(mutex_);
    others_[SimFileSystem::normal(bundle)] = std::move(identifier);
}

std::optional<platform::Path> SimBundle::resource(std::string_view name, std::string_view ext) const {
    std::string file(name);
    if (!ext.empty()) file += "." + std::string(ext);
    if (!contents_.resources.contains(file)) return std::nullopt;
    return resourcesDir() / file;
}

std::optional<std::string> SimBundle::infoString(std::string_view key) const {
    if (key == platform::infoKey::bundleIdentifier) return contents_.identifier;
    if (auto* value = platform::findEntry(contents_.info, key))
        if (auto* s = value->get<std::string>()) return *s;
    return std::nullopt;
}

std::optional<platform::PlistValue> SimBundle::config() const {
    if (contents_.config && contents_.config->is<platform::PlistDictionary>()) return contents_.config;
    return std::nullopt;
}

std::optional<std::string> SimBundle::bundleIdentifierOfBundle(const platform::Path& bundle) const {
    if (SimFileSystem::normal(bundle) == SimFileSystem::normal(contents_.bundlePath)) return contents_.identifier;
    std::lock_guard lock(mutex_);
    auto it = others_.find(SimFileSystem::normal(bundle));
    if (it == others_.end()) return std::nullopt;
    return it->second;
}

} // namespace quillory::sim
