// Opening and decoding store and export bytes. The first byte picks the path:
//   0: sealed bytes, opened under the fuzz key and decoded as a store, and the same bytes imported as an export;
//   1: a store document's text, read as the loader does (current layout, else migration);
//   2: an export document's text, sealed and imported as the importer imports a file (whole-document migration).
// Whatever decodes must also survive being written and read again. seeds/store/ holds inputs for each path;
// the sealed ones are sealed under the fuzz key below.

#include "actions/ActionKinds.h"
#include "core/ManualRunLoop.h"
#include "model/MacroSaver.h"
#include "model/UndoManager.h"
#include "platform/posix/OpenSslSealer.h"
#include "platform/sim/InMemoryUserDefaults.h"
#include "platform/sim/SimBundle.h"
#include "platform/sim/SimFileSystem.h"
#include "store/MacroImporterExporter.h"
#include "store/SchemaMigration.h"
#include "store/StoreFile.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

namespace quillory {
namespace {

struct NoSave final : MacroSaver {
    void save() override {}
};
struct NoLog final : LogSink {
    void log(std::string_view, bool) override {}
};

sim::SimBundleContents bundleWithKey() {
    sim::SimBundleContents contents;
    contents.config = platform::PlistValue(
        platform::PlistDictionary{{std::string(platform::configKey::encryptionKey), std::string("fuzz-sealing-k01")}});
    return contents;
}

struct Harness {
    ManualRunLoop loop;
    UndoManager undo{loop};
    NoSave noSave;
    NoLog log;
    ActionRegistry registry;
    sim::SimBundle bundle{bundleWithKey()};
    posix::OpenSslRandomSource random;
    posix::OpenSslSealer sealer{random};
    SealedData sealed{bundle, sealer, log};
    MacroContext context{loop, noSave, undo};
    sim::SimFileSystem files{loop};
    sim::InMemoryUserDefaults defaults;
    UserSettings settings{defaults, files};
    MacroImporterExporter importer{{files, sealed, log, registry, context, settings}};

    Harness() {
        registerAllActionKinds(registry);
    }
};

Harness& harness() {
    static Harness instance;
    return instance;
}

void mustReadBack(const PersistedData& document) {
    auto& h = harness();
    const std::string text = json::serialize(document.toJson());
    if (!decodeCurrentStoreLayout(text, h.registry, h.context)) std::abort();
}

// A document as stored, without the ids of its macros: an empty collection's untitled macro is made afresh.
std::string withoutMacroIDs(const PersistedData& document) {
    auto stored = document.toJson();
    for (auto& macro : stored["macros"].as_array()) macro.as_object().erase("id");
    return json::serialize(stored);
}

void readStore(std::string_view text) {
    auto& h = harness();
    auto current = decodeCurrentStoreLayout(text, h.registry, h.context);
    // The macros read as the parse goes are those of the reading of one tree, and fail where it fails.
    const auto oneTree = decodeCurrentStoreLayoutAsOneTree(text, h.registry, h.context);
    if (current.has_value() != oneTree.has_value()) std::abort();
    if (current && withoutMacroIDs(*current) != withoutMacroIDs(*oneTree)) std::abort();
    if (current) {
        mustReadBack(*current);
        return;
    }
    if (auto migrated = migrateStoreText(text, h.registry, h.context)) mustReadBack(*migrated);
}

void importExport(std::span<const std::uint8_t> sealedBytes) {
    auto macros = harness().importer.importMacros(sealedBytes);
    if (!macros) return;
    PersistedData document;
    document.macros = std::move(*macros);
    mustReadBack(document);
}

void readExport(std::string_view text) {
    auto sealedBytes = harness().sealed.encrypt({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    if (sealedBytes) importExport(*sealedBytes);
}

} // namespace
} // namespace quillory

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillory;
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0:
        if (auto opened = harness().sealed.openSealedData({data + 1, size - 1}))
            readStore({reinterpret_cast<const char*>(opened->data()), opened->size()});
        importExport({data + 1, size - 1});
        break;
    case 1: readStore(text); break;
    default: readExport(text); break;
    }
    // Whatever decoding queued (undo groups, saves) runs now, so that nothing piles up from input to input.
    harness().loop.runUntilIdle();
    return 0;
}
