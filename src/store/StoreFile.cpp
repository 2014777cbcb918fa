#include "store/StoreFile.h"

#include "browser/DataDirectory.h"
#include "core/JsonStreamedList.h"
#include "store/ConcurrentMacroReader.h"
#include "model/Localized.h"

#include <boost/json/monotonic_resource.hpp>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <limits>
#include <mutex>

namespace quillory {

using platform::Bytes;
using platform::Path;

namespace {

std::string_view textOf(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::shared_ptr<Macro> untitledMacro(MacroContext context) {
    return Macro::make(context, localized("Untitled"), {}, 1);
}

void ensureOneMacro(PersistedData& document, MacroContext context) {
    if (document.macros.empty()) document.macros.push_back(untitledMacro(context));
}

constexpr std::int64_t noTime = std::numeric_limits<std::int64_t>::min();

} // namespace

namespace {

// Decodes the macros in slices through `dispatcher` (in turn on this thread without one), each slice on whichever
// thread takes it: decoding reads the tree, which nothing changes meanwhile, and makes new macros that no other
// thread sees until the load returns. Whatever does not read this way is read again in order by
// `PersistedData::fromJson`, so that what fails, and how, is that reading's.
json::Result<PersistedData> decodeTree(json::Value& tree, const ActionRegistry& registry, MacroContext context,
                                       Dispatcher* dispatcher) {
    auto* object = tree.if_object();
    auto* list = object != nullptr ? object->if_contains("macros") : nullptr;
    if (list == nullptr || !list->is_array()) return PersistedData::fromJson(tree, registry, context);
    // Moved within the tree's own resource: no element is copied.
    json::Array items = std::move(list->get_array());
    *list = json::Array(items.storage());
    std::vector<std::shared_ptr<Macro>> macros(items.size());
    std::atomic<bool> failed{false};
    // Small, so that a helper the scheduler stops in the middle of its slice holds up the end of the load little.
    constexpr std::size_t macrosPerSlice = 4;
    const auto decodeSlice = [&](std::size_t slice) {
        const std::size_t end = std::min(items.size(), (slice + 1) * macrosPerSlice);
        for (std::size_t i = slice * macrosPerSlice; i < end && !failed.load(std::memory_order_relaxed); ++i) {
            auto macro = Macro::fromJson(items[i], registry, context);
            if (!macro) {
                failed = true;
                return;
            }
            macros[i] = std::move(*macro);
        }
    };
    const std::size_t slices = (items.size() + macrosPerSlice - 1) / macrosPerSlice;
    if (dispatcher != nullptr)
        dispatcher->concurrentPerform(slices, decodeSlice);
    else
        for (std::size_t slice = 0; slice < slices; ++slice) decodeSlice(slice);
    if (!failed) {
        auto document = PersistedData::fromJson(tree, registry, context);
        if (document) document->macros = std::move(macros);
        if (document) return document;
    }
    macros.clear();
    *list = std::move(items);
    return PersistedData::fromJson(tree, registry, context);
}

// The tree only lives while it is decoded, and nothing decoded points into it: in one monotonic resource of
// the caller it takes no heap block per key and string, and is dropped without visiting a node. `parsed`
// runs once the tree is made, while the text is no longer needed.
json::Result<PersistedData> decodeInOneResource(std::string_view text, const ActionRegistry& registry,
                                                MacroContext context, Dispatcher* dispatcher,
                                                const std::function<void()>& parsed = {}) {
    boost::json::monotonic_resource resource;
    auto tree = json::parse(text, &resource);
    if (!tree) return std::unexpected(tree.error());
    if (parsed) parsed();
    auto document = decodeTree(*tree, registry, context, dispatcher);
    if (document) ensureOneMacro(*document, context);
    return document;
}

// The macros decoded while the text is parsed, each from its own tree; the rest of the document read by the rules
// of `decodeTree`. Whatever fails here is read again by `decodeInOneResource`, so that what fails, and how, is
// that reading's.
json::Result<PersistedData> decodeWhileParsing(std::string_view text, const ActionRegistry& registry,
                                               MacroContext context, Dispatcher* dispatcher) {
    std::vector<std::shared_ptr<Macro>> macros;
    auto rest = ConcurrentMacroReader(registry, context, dispatcher).read(text, [&](std::shared_ptr<Macro> macro) {
        macros.push_back(std::move(macro));
    });
    if (!rest) return std::unexpected(rest.error());
    auto document = decodeTree(*rest, registry, context, nullptr);
    if (!document) return document;
    if (!macros.empty()) document->macros = std::move(macros);
    ensureOneMacro(*document, context);
    return document;
}

} // namespace

json::Result<PersistedData> decodeCurrentStoreLayout(std::string_view text, const ActionRegistry& registry,
                                                     MacroContext context) {
    if (auto document = decodeWhileParsing(text, registry, context, nullptr)) return document;
    return decodeInOneResource(text, registry, context, nullptr);
}

json::Result<PersistedData> decodeCurrentStoreLayoutAsOneTree(std::string_view text, const ActionRegistry& registry,
                                                              MacroContext context) {
    return decodeInOneResource(text, registry, context, nullptr);
}

MigrationResult<PersistedData> migrateStoreText(std::string_view text, const ActionRegistry& registry,
                                                MacroContext context) {
    auto parsed = json::parse(text);
    if (!parsed) return std::unexpected(parsed.error());
    if (!parsed->is_object()) return std::unexpected(MissingSchemaDataError{});
    auto document = addFixtureIDMapIfMissing(std::move(parsed->get_object()));
    if (!document) return std::unexpected(document.error());
    const auto* mapValue = document->if_contains("actionIDToLastFixtureIDMap");
    if (mapValue == nullptr)
        return std::unexpected(json::JsonError{"actionIDToLastFixtureIDMap", "missing key"});
    auto map = decodeFixtureIDMap(*mapValue);
    if (!map) return std::unexpected(map.error().inKey("actionIDToLastFixtureIDMap"));
    auto macros = migratePersistedData(std::move(*document), registry, context);
    if (!macros) return std::unexpected(macros.error());
    PersistedData result{currentSchemaVersion, std::move(*macros), std::move(*map)};
    ensureOneMacro(result, context);
    return result;
}

PersistedData defaultPersistedData(MacroContext context) {
    PersistedData document;
    document.macros.push_back(untitledMacro(context));
    return document;
}

// What the writer and the watch use: they may run after the StoreFile is gone, so they hold this, not it.
struct StoreFile::Shared {
    Shared(Services s, std::function<void()> r) : services(std::move(s)), reload(std::move(r)) {}

    Services services;
    std::function<void()> reload;
    std::atomic<std::uint64_t> latestSave{0};
    // The newest snapshot that no write has finished yet, if any.
    struct PendingWrite {
        std::uint64_t sequence;
        // The stored text in parts: the main thread encodes what changed, with helpers, and the writer joins.
        SerializedDocument snapshot;
        Path file;
    };
    std::atomic<std::shared_ptr<const PendingWrite>> pending;
    // Held from the check that a snapshot is still the newest until its file has landed, by the writer and by
    // an immediate write alike: one write at a time, so an older snapshot can never land after a newer one.
    std::mutex writing;
    // Monotonic nanoseconds of the latest change we made to the file ourselves, or noTime.
    std::atomic<std::int64_t> lastOwnChange{noTime};
    std::atomic<std::int64_t> lastSaveWall{noTime};
    std::atomic<bool> reloadPending{false};
    // Why the latest write failed; none after one that succeeded.
    std::atomic<std::shared_ptr<const StoreSaveFailure>> lastWriteFailure;

    std::int64_t monotonicNow() const {
        return services.dispatcher.clock().monotonicNow().time_since_epoch().count();
    }
    void noteOwnChange() { lastOwnChange.store(monotonicNow()); }

    void report(std::string_view line, const std::string& description) {
        services.log.log(line, true);
        services.log.log(description, true);
        if (services.settings.isCrashReportingEnabled() && services.sendCrashReport)
            services.sendCrashReport(std::string(line) + ": " + description);
    }

    bool write(std::string_view text, const Path& file) {
        auto sealedBytes = services.sealed.encrypt(bytesOf(text));
        if (!sealedBytes) {
            report("Error trying to save persisted data", std::string(describe(sealedBytes.error())));
            lastWriteFailure.store(std::make_shared<const StoreSaveFailure>(StoreSaveFailure{sealedBytes.error()}));
            return false;
        }
        if (auto written = services.files.writeAtomically(file, *sealedBytes, platform::FileMode::ownerOnly);
            !written) {
            report("Error trying to save persisted data", std::string(platform::name(written.error())));
            lastWriteFailure.store(std::make_shared<const StoreSaveFailure>(StoreSaveFailure{written.error()}));
            return false;
        }
        lastWriteFailure.store(nullptr);
        // The own-save window also counts from when the write landed, which on a slow disk is well after the save.
        noteOwnChange();
        return true;
    }

    static void handleEvent(const std::shared_ptr<Shared>& self) {
        const auto own = self->lastOwnChange.load();
        const auto window = std::chrono::duration_cast<std::chrono::nanoseconds>(ownSaveWindow).count();
        if (own != noTime && own >= self->monotonicNow() - window) return;
        // Events that arrive while a reload is pending are covered by it.
        if (self->reloadPending.exchange(true)) return;
        std::weak_ptr<Shared> weak = self;
        const auto seenAt = self->monotonicNow();
        self->services.dispatcher.mainQueue().postAfter(outsideChangeReloadDelay, [weak, seenAt] {
            auto shared = weak.lock();
            if (!shared) return;
            shared->reloadPending.store(false);
            // A save since then has replaced the outside change on disk, or is about to: reading the file now
            // could only bring back an older state than the one in memory.
            if (shared->lastOwnChange.load() >= seenAt) return;
            if (shared->reload) shared->reload();
        });
    }
};

StoreFile::StoreFile(Services services, MacroContext context, std::function<void()> reload)
    : services_(std::move(services)),
      context_(context),
      shared_(std::make_shared<Shared>(services_, std::move(reload))),
      writer_(services_.dispatcher.makeSerialQueue("store writer")) {}

StoreFile::~StoreFile() = default;

Path StoreFile::storeDirectoryURL() const { return services_.settings.storeDirectory(); }
Path StoreFile::storeFilePath() const { return storeDirectoryURL() / storeFileName; }

std::optional<SystemTime> StoreFile::lastSaveDate() const {
    const auto wall = shared_->lastSaveWall.load();
    if (wall == noTime) return std::nullopt;
    return SystemTime(SystemTime::duration(wall));
}

PersistedData StoreFile::loadPersistedData() {
    auto& log = services_.log;
    log.log("loading persisted data", false);
    migrateStoreFileExtension();
    watchStoreFile();

    const Path file = storeFilePath();
    removeAbandonedWrites(file);
    auto bytes = services_.files.read(file);
    if (!bytes) {
        // A store that does not exist yet is the first launch: logged, but not told on the console.
        const bool firstLaunch = bytes.error() == platform::IoError::notFound;
        log.log("Failed to load data from store, returning empty store", !firstLaunch);
        log.log(platform::name(bytes.error()), !firstLaunch);
        // A missing file is a first launch; one that exists but cannot be read must not be overwritten.
        return failedLoad(file, bytes.error() != platform::IoError::notFound);
    }

    auto opened = services_.sealed.openSealedData(*bytes);
    if (!opened) {
        shared_->report("Failed to decrypt store, returning empty store", std::string(describe(opened.error())));
        // Without a key every file fails to open; the file is fine and stays where it is.
        return failedLoad(file, opened.error() != SealedDataError::keyUnavailable);
    }

    // A large store would otherwise hold its sealed bytes, its text, its tree and its macros at once: the sealed
    // bytes go once opened, and no tree of the whole store is made. A store that does not read that way is read
    // again as one tree, and one of an older layout, rarely met, again for its migration.
    Bytes().swap(*bytes);
    auto current = decodeWhileParsing(textOf(*opened), services_.registry, context_, &services_.dispatcher);
    if (!current)
        current = decodeInOneResource(textOf(*opened), services_.registry, context_, &services_.dispatcher,
                                      [&] { Bytes().swap(*opened); });
    if (current) {
        savesRefused_ = false;
        return std::move(*current);
    }

    if (services_.console) services_.console("Couldn't load store: " + current.error().message());
    bytes = services_.files.read(file);
    if (bytes) opened = services_.sealed.openSealedData(*bytes);
    if (!bytes || !opened) {
        log.log("The store could not be read again for its migration", true);
        return failedLoad(file, true);
    }
    const std::string_view text = textOf(*opened);
    makeBackup(file, *bytes);
    auto migrated = migrateStoreText(text, services_.registry, context_);
    if (!migrated) {
        log.log("Error loading store: " + describe(migrated.error()), true);
        return failedLoad(file, true);
    }
    savesRefused_ = false;
    return std::move(*migrated);
}

bool StoreFile::readStoredMacros(const std::function<void(FixtureIDMap)>& fixtures,
                                 const std::function<void(const Macro&)>& each) {
    if (!services_.settings.hasNewStoreExtensionMigrationBeenPerformed() &&
        services_.files.exists(dataDirectory(services_.files) / legacyStoreFileName))
        return false;
    auto bytes = services_.files.read(storeFilePath());
    if (!bytes) return false;
    // Opened over the bytes read, so the file's size is held once.
    auto opened = services_.sealed.openSealedDataInPlace(*bytes);
    if (!opened) return false;
    const std::string_view text = textOf(*opened);
    std::size_t count = 0;
    // On this thread, one macro at a time: the listing's titles are made here in order, and decoding beside
    // them on the pool made the listing no faster while it took more processor time.
    const auto decodeEach = [&](const json::Value& item) -> json::Result<void> {
        auto macro = Macro::fromJson(item, services_.registry, context_);
        if (!macro) return std::unexpected(macro.error());
        each(**macro);
        ++count;
        return {};
    };
    // The rest of the document is read by the same rules as in a load, with the macros all it lacks here.
    const auto rest = [&](const json::Result<json::Value>& read) -> json::Result<PersistedData> {
        if (!read) return std::unexpected(read.error());
        return PersistedData::fromJson(*read, services_.registry, context_);
    };
    // A step's title may show its next fixture number, and the numbers come after the macros: they are read
    // with none, which stands when none are stored, and otherwise read again once the numbers are known.
    fixtures({});
    auto document = rest(json::parseStreamingList(text, "macros", decodeEach));
    if (document && !document->actionIDToLastFixtureIDMap.empty()) {
        fixtures(std::move(document->actionIDToLastFixtureIDMap));
        count = 0;
        document = rest(json::parseStreamingList(text, "macros", decodeEach));
    }
    if (!document) return false;
    if (count == 0) each(*untitledMacro(context_));
    return true;
}

void StoreFile::removeAbandonedWrites(const Path& file) {
    // Saves killed while writing leave their temporary files; no live writer of ours runs before the first save.
    std::size_t removed = 0;
    for (const Path& written : {file, file.parent_path() / storeBackupFileName})
        if (auto count = services_.files.removeAbandonedTemporaryFiles(written)) removed += *count;
    if (removed > 0)
        services_.log.log("Removed " + std::to_string(removed) + " temporary files of interrupted saves", false);
}

PersistedData StoreFile::failedLoad(const Path& file, bool setAsideAllowed) {
    savesRefused_ = false;
    if (setAsideAllowed && services_.files.exists(file) && !setAside(file)) savesRefused_ = true;
    refusalLogged_ = false;
    return defaultPersistedData(context_);
}

bool StoreFile::setAside(const Path& file) {
    const Path target = platform::setAsideName(services_.files, file, services_.dispatcher.clock().wallNow());
    const std::string name = target.filename().string();
    shared_->noteOwnChange();
    if (auto moved = services_.files.move(file, target); !moved) {
        services_.log.log("Could not set the unreadable store aside (" + std::string(platform::name(moved.error())) +
                              "); it will not be saved over",
                          true);
        return false;
    }
    services_.log.log("Store set aside: " + name, true);
    return true;
}

void StoreFile::makeBackup(const Path& file, std::span<const std::uint8_t> bytes) {
    const Path backup = file.parent_path() / storeBackupFileName;
    // Written rather than copied, so it is owner-only even when an older version left the store readable to others.
    if (!services_.files.writeAtomically(backup, bytes, platform::FileMode::ownerOnly))
        services_.log.log("Could not replace the store backup; migrating without a fresh one", true);
}

void StoreFile::savePersistedData(const PersistedData& document) {
    services_.log.log("saving persisted data", false);
    shared_->lastSaveWall.store(services_.dispatcher.clock().wallNow().time_since_epoch().count());
    if (savesRefused_) {
        if (!refusalLogged_)
            services_.log.log("Not saving: the store file that did not load is still in place", true);
        refusalLogged_ = true;
        // Nothing is written, so a change from outside (which may replace that file) is still read.
        return;
    }
    shared_->noteOwnChange();
    // The snapshot is encoded now: the live macros keep changing on the main thread.
    auto write = std::make_shared<const Shared::PendingWrite>(Shared::PendingWrite{
        shared_->latestSave.fetch_add(1) + 1, document.serializedParts(services_.dispatcher), storeFilePath()});
    shared_->pending.store(write);
    writer_->post([shared = shared_, write] {
        const std::lock_guard lock(shared->writing);
        // A newer snapshot is queued behind this one, or already written, and holds everything this one does.
        if (write->sequence < shared->latestSave.load()) return;
        shared->write(write->snapshot.joined(), write->file);
        auto expected = write;
        shared->pending.compare_exchange_strong(expected, nullptr);
    });
}

void StoreFile::writePendingSaveNow() {
    // Waits for a write under way, which may be of an older snapshot and would otherwise land after this one.
    const std::lock_guard lock(shared_->writing);
    auto write = shared_->pending.exchange(nullptr);
    if (!write) return;
    // The queued task for this snapshot now skips it.
    shared_->latestSave.fetch_add(1);
    shared_->write(write->snapshot.joined(), write->file);
}

void StoreFile::afterPendingSaves(std::function<void(std::optional<StoreSaveFailure>)> done) {
    auto& main = services_.dispatcher.mainQueue();
    if (refusalLogged_) {
        main.post([done = std::move(done)] { done(StoreSaveFailure{StoreSaveFailure::Refused{}}); });
        return;
    }
    // The writer is serial: this runs after every write queued so far.
    writer_->post([shared = shared_, &main, done = std::move(done)]() mutable {
        auto failure = shared->lastWriteFailure.load();
        main.post([failure, done = std::move(done)] {
            done(failure ? std::optional<StoreSaveFailure>(*failure) : std::nullopt);
        });
    });
}

std::string StoreSaveFailure::description() const {
    struct Visitor {
        std::string operator()(Refused) const {
            return "the store file there did not load and could not be set aside, so it is not saved over";
        }
        std::string operator()(SealedDataError error) const {
            return "it could not be sealed: " + std::string(describe(error));
        }
        std::string operator()(platform::IoError error) const { return std::string(platform::description(error)); }
    };
    return std::visit(Visitor{}, reason);
}

bool StoreFile::writeStoreFile(const json::Value& document, const Path& file) {
    return shared_->write(json::serialize(document), file);
}

void StoreFile::migrateStoreFileExtension() {
    auto& settings = services_.settings;
    if (settings.hasNewStoreExtensionMigrationBeenPerformed()) return;
    auto& files = services_.files;
    const Path folder = dataDirectory(files);
    auto plain = files.read(folder / legacyStoreFileName);
    if (!plain) return;
    // A current store is never replaced by an older one.
    if (files.exists(folder / storeFileName)) {
        settings.setHasNewStoreExtensionMigrationBeenPerformed();
        return;
    }
    auto sealedStore = services_.sealed.encrypt(*plain);
    if (!sealedStore) return;
    (void)files.writeAtomically(folder / storeFileName, *sealedStore, platform::FileMode::ownerOnly);
    if (!files.exists(folder / storeBackupFileName)) {
        if (auto plainBackup = files.read(folder / legacyStoreBackupFileName))
            if (auto sealedBackup = services_.sealed.encrypt(*plainBackup))
                (void)files.writeAtomically(folder / storeBackupFileName, *sealedBackup, platform::FileMode::ownerOnly);
    }
    settings.setHasNewStoreExtensionMigrationBeenPerformed();
}

void StoreFile::watchStoreFile() {
    watch_.reset();
    std::weak_ptr<Shared> weak = shared_;
    auto& queue = services_.dispatcher.globalQueue(Priority::defaultPriority);
    auto subscription = services_.watcher.watch(storeFilePath(), queue, [weak](std::uint32_t) {
        if (auto shared = weak.lock()) Shared::handleEvent(shared);
    });
    if (subscription) watch_.emplace(std::move(*subscription));
}

void StoreFile::handleStoreFileEvent() { Shared::handleEvent(shared_); }

} // namespace quillory
