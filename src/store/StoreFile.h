#pragma once

#include "core/Queue.h"
#include "core/Subscription.h"
#include "model/LogSink.h"
#include "model/Macro.h"
#include "platform/FileSystem.h"
#include "platform/FileWatcher.h"
#include "store/PersistedData.h"
#include "store/SchemaMigration.h"
#include "store/SealedData.h"
#include "store/UserSettings.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quillory {

class ActionRegistry;

inline constexpr std::string_view storeBackupFileName = "store.quillorydb.bak";
inline constexpr std::string_view setAsideFilePrefix = "store.quillorydb.unreadable-";
inline constexpr std::string_view legacyStoreFileName = "store.json";
inline constexpr std::string_view legacyStoreBackupFileName = "store.json.bak";

// An outside change is reloaded this long after it is seen…
inline constexpr Duration outsideChangeReloadDelay = std::chrono::milliseconds(2000);
// …unless the program itself saved within this window.
inline constexpr Duration ownSaveWindow = std::chrono::seconds(5);

// The store decoded in the current layout, each macro as the parse reads it; an empty collection becomes one
// "Untitled" macro. What does not read that way is read as one tree, and fails as that reading does.
json::Result<PersistedData> decodeCurrentStoreLayout(std::string_view text, const ActionRegistry& registry,
                                                     MacroContext context);
// The store decoded from one tree of the whole text, in order: the reading the one above must agree with.
json::Result<PersistedData> decodeCurrentStoreLayoutAsOneTree(std::string_view text, const ActionRegistry& registry,
                                                              MacroContext context);
// The store of an older layout brought up to the current one, with schema version 41.
MigrationResult<PersistedData> migrateStoreText(std::string_view text, const ActionRegistry& registry,
                                                MacroContext context);
// The document returned whenever the store cannot be read: one empty "Untitled" macro.
PersistedData defaultPersistedData(MacroContext context);

// Why the store file does not hold the latest save.
struct StoreSaveFailure {
    // An unreadable store that could not be set aside is never saved over.
    struct Refused {
        friend bool operator==(Refused, Refused) = default;
    };
    std::variant<Refused, SealedDataError, platform::IoError> reason;

    // What the user reads after "Couldn't save the store: ".
    std::string description() const;
    friend bool operator==(const StoreSaveFailure&, const StoreSaveFailure&) = default;
};

// The sealed store file: where it lies, loading it (with the one-time move of the older plain store, the
// backup before a migration and setting an unreadable file aside), saving it in order on one serial writer,
// and watching its folder for changes made by someone else.
class StoreFile {
public:
    struct Services {
        platform::FileSystem& files;
        platform::FileWatcher& watcher;
        UserSettings& settings;
        const SealedData& sealed;
        LogSink& log;
        Dispatcher& dispatcher;
        const ActionRegistry& registry;
        // One line of standard output, without its line feed.
        std::function<void(std::string_view)> console = {};
        // Only called when the user allowed crash reporting.
        std::function<void(const std::string&)> sendCrashReport = {};
    };

    // `reload` runs on the main queue after an outside change. Everything in `services` must outlive the
    // writes still pending when the StoreFile goes away.
    StoreFile(Services services, MacroContext context, std::function<void()> reload);
    ~StoreFile();
    StoreFile(const StoreFile&) = delete;
    StoreFile& operator=(const StoreFile&) = delete;

    platform::Path storeDirectoryURL() const;
    platform::Path storeFilePath() const;

    // Main thread. Never fails: an unreadable store gives the default document, the reason is logged, and
    // a file that exists but does not load is set aside first, so no later save can overwrite it.
    PersistedData loadPersistedData();
    // Main thread. For a command that only reads the macros: decodes them one at a time and hands each to `each`,
    // so that neither the document's tree nor all of its macros are in memory at once; an empty collection gives
    // the one "Untitled" macro, as a load does. `fixtures` gets the fixture numbers each reading of the macros
    // uses, before it; a later reading (there are at most two) replaces what `each` got before. Changes no file.
    // False where a load would do more than read (no file yet, the older file name still to move, a file that
    // does not open or is of an older layout): what `each` was given is then not the store, and
    // `loadPersistedData` does the rest.
    bool readStoredMacros(const std::function<void(FixtureIDMap)>& fixtures,
                          const std::function<void(const Macro&)>& each);
    // Main thread. Takes the snapshot now; the write happens on the serial writer, in save order.
    void savePersistedData(const PersistedData& document);
    // Encodes, seals and atomically writes `document` to `file`; failures are logged and reported.
    bool writeStoreFile(const json::Value& document, const platform::Path& file);
    // Main thread. Writes the newest snapshot still waiting for the writer, at once, so that the file holds
    // every save made so far (before the file is copied elsewhere); a write under way ends first.
    void writePendingSaveNow();
    // Main thread. `done` runs on the main queue once every save made so far is written, with the failure of
    // the latest write, if it failed, or the refusal, if saves were refused.
    void afterPendingSaves(std::function<void(std::optional<StoreSaveFailure>)> done);

    void migrateStoreFileExtension();
    void watchStoreFile();
    // On the watch queue.
    void handleStoreFileEvent();

    std::optional<SystemTime> lastSaveDate() const;
    // True after an unreadable store could not be set aside, until a later load succeeds.
    bool savesRefused() const { return savesRefused_; }

private:
    struct Shared;

    bool setAside(const platform::Path& file);
    void removeAbandonedWrites(const platform::Path& file);
    void makeBackup(const platform::Path& file, std::span<const std::uint8_t> bytes);
    PersistedData failedLoad(const platform::Path& file, bool setAsideAllowed);

    Services services_;
    MacroContext context_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<Queue> writer_;
    std::optional<Subscription> watch_;
    bool savesRefused_ = false;
    bool refusalLogged_ = false;
};

} // namespace quillory
