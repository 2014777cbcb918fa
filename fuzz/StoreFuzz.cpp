// Opening and decoding store and export bytes. The first byte picks the path:
//   0: sealed bytes, opened under the test key and decoded as a store;
//   1: a store document's text, read as the loader does (current layout, else migration);
//   2: an export document's text, its steps migrated as the importer does, then decoded.
// A document that decodes must also survive being written and read again.

#include "actions/ActionKinds.h"
#include "core/ManualRunLoop.h"
#include "model/MacroSaver.h"
#include "model/UndoManager.h"
#include "platform/posix/OpenSslSealer.h"
#include "platform/sim/SimBundle.h"
#include "store/SchemaMigration.h"
#include "store/StoreFile.h"

#include <cstdint>
#include <cstdlib>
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

void readStore(std::string_view text) {
    auto& h = harness();
    if (auto current = decodeCurrentStoreLayout(text, h.registry, h.context)) {
        mustReadBack(*current);
        return;
    }
    if (auto migrated = migrateStoreText(text, h.registry, h.context)) mustReadBack(*migrated);
}

void readExport(std::string_view text) {
    auto& h = harness();
    auto parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) return;
    auto& document = parsed->get_object();
    auto* macros = document.if_contains("macros");
    if (macros == nullptr || !macros->is_array()) return;
    int first = 37;
    if (const auto* version = document.if_contains("schemaVersion"); version && version->is_int64()) {
        if (version->get_int64() < 0 || version->get_int64() > currentSchemaVersion) return;
        first = static_cast<int>(version->get_int64()) + 1;
    }
    PersistedData decoded;
    for (auto& item : macros->get_array()) {
        if (!item.is_object()) return;
        auto* actions = item.get_object().if_contains("actions");
        if (actions == nullptr || !actions->is_array()) return;
        for (auto& step : actions->get_array()) {
            if (!step.is_object()) return;
            for (int n = first; n <= currentSchemaVersion; ++n) {
                auto migrated = migrateAction(std::move(step.get_object()), n);
                if (!migrated) return;
                step = std::move(*migrated);
            }
        }
        auto macro = Macro::fromJson(item, h.registry, h.context);
        if (!macro) return;
        decoded.macros.push_back(std::move(*macro));
    }
    mustReadBack(decoded);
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
        break;
    case 1: readStore(text); break;
    default: readExport(text); break;
    }
    return 0;
}
