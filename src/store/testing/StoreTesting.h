#pragma once

// Test support: a store over the simulated file system, the test's run loop and a real sealer.

#include "actions/ActionKinds.h"
#include "core/ManualRunLoop.h"
#include "model/testing/RecordingLogTesting.h"
#include "model/UndoManager.h"
#include "platform/posix/OpenSslSealer.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/sim/InMemoryUserDefaults.h"
#include "platform/sim/SimBundle.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimFileWatcher.h"
#include "store/Store.h"
#include "model/testing/MacroSaverTesting.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quillory::testing {

// Used only by tests; the shipped value lives in Config.plist.
inline constexpr std::string_view testSealingKey = "test-sealing-k01";

inline sim::SimBundleContents bundleWithSealingKey(std::string_view key) {
    sim::SimBundleContents contents;
    contents.config = platform::PlistValue(
        platform::PlistDictionary{{std::string(platform::configKey::encryptionKey), std::string(key)}});
    return contents;
}

// A watcher that never watches: the store then runs without reloads.
struct NoWatcher final : platform::FileWatcher {
    std::expected<Subscription, platform::IoError> watch(const platform::Path&, Queue&,
                                                         std::function<void(std::uint32_t)>) override {
        return std::unexpected(platform::IoError::notFound);
    }
};

// The store file over real files under `home`, with every step kind readable; its writer runs on the calling
// thread, or on `writers` when given.
struct RealStoreFile {
    explicit RealStoreFile(const platform::Path& home, Dispatcher* writers = nullptr)
        : files(platform::KnownFolders::underHome(home)), dispatcher(writers ? *writers : loop) {
        registerAllActionKinds(registry);
    }

    posix::PosixFileSystem files;
    NoWatcher watcher;
    ManualRunLoop loop;
    Dispatcher& dispatcher;
    sim::InMemoryUserDefaults defaults;
    UserSettings settings{defaults, files};
    sim::SimBundle bundle{bundleWithSealingKey(testSealingKey)};
    posix::OpenSslRandomSource random;
    posix::OpenSslSealer sealer{random};
    RecordingLog log;
    SealedData sealed{bundle, sealer, log};
    ActionRegistry registry;
    UndoManager undo{loop};
    CountingSaver noSave;
    MacroContext context{loop, noSave, undo};
    StoreFile file{StoreFile::Services{files, watcher, settings, sealed, log, dispatcher, registry}, context, [] {}};
};

struct StoreHarness {
    ManualRunLoop loop;
    sim::SimFileSystem files{loop};
    sim::SimFileWatcher watcher{files};
    sim::InMemoryUserDefaults defaults;
    UserSettings settings{defaults, files};
    sim::SimBundle bundle{bundleWithSealingKey(testSealingKey)};
    posix::OpenSslRandomSource random;
    posix::OpenSslSealer sealer{random};
    RecordingLog log;
    SealedData sealed{bundle, sealer, log};
    ActionRegistry registry;
    UndoManager undo{loop};
    Subject<KeyboardShortcutAction> commands;
    std::vector<std::string> console;
    std::vector<std::string> crashReports;
    int tipsDrawn = 0;

    StoreHarness() { registerAllActionKinds(registry); }

    platform::Path defaultFolder() const { return files.knownFolder(platform::KnownFolder::userLibrary) / "Quillory"; }
    platform::Path storePath() const { return settings.storeDirectory() / storeFileName; }

    StoreFile::Services fileServices() {
        return StoreFile::Services{
            files, watcher, settings, sealed, log, loop, registry,
            [this](std::string_view line) { console.emplace_back(line); },
            [this](const std::string& message) { crashReports.push_back(message); }};
    }

    std::unique_ptr<Store> makeStore() {
        return std::make_unique<Store>(Store::Services{
            fileServices(), undo, commands, [this] { return "tip " + std::to_string(tipsDrawn++); }, {}});
    }

    platform::Bytes seal(std::string_view text) {
        auto bytes = sealed.encrypt({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        return bytes ? *bytes : platform::Bytes{};
    }
    void seedStore(std::string_view text) { files.seedFile(storePath(), seal(text)); }
    // The opened text of a sealed file, or "" when it does not open.
    std::string openedText(const platform::Path& path) {
        auto bytes = files.read(path);
        if (!bytes) return {};
        auto opened = sealed.openSealedData(*bytes);
        return opened ? std::string(opened->begin(), opened->end()) : std::string();
    }
    std::vector<std::string> namesIn(const platform::Path& folder) const {
        auto names = files.list(folder);
        std::vector<std::string> out = names ? *names : std::vector<std::string>{};
        std::sort(out.begin(), out.end());
        return out;
    }
};

inline std::vector<std::string> macroNames(const std::vector<std::shared_ptr<Macro>>& macros) {
    std::vector<std::string> names;
    for (const auto& macro : macros) names.push_back(macro->name.get());
    return names;
}

} // namespace quillory::testing
