#pragma once

#include "actions/FixtureCounter.h"
#include "core/LocaleSettings.h"
#include "core/Localizer.h"
#include "core/Subject.h"
#include "input/KeyboardShortcutAction.h"
#include "model/CodableAction.h"
#include "model/UndoManager.h"
#include "platform/Platform.h"
#include "store/Logger.h"
#include "store/MacroImporterExporter.h"
#include "store/SealedData.h"
#include "store/Store.h"
#include "store/UserSettings.h"

#include <functional>
#include <memory>
#include <string_view>

namespace quillory {

// The program's shared instances, made once, in order, from the platform services. The executable makes one
// over the real Linux services and the simulated desktop; a test makes its own. Nothing here is a global.
class AppContext {
public:
    struct Options {
        // One line of standard output, without its line feed.
        std::function<void(std::string_view)> console = {};
    };

    AppContext(platform::Platform& platform, Options options);
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    platform::Platform& platform;
    LocaleSettings locale;
    Localizer localizer;
    Logger logger;
    SealedData sealed;
    UserSettings settings;
    ActionRegistry registry;
    UndoManager undoManager;
    // The command bus: every user command travels on it.
    Subject<KeyboardShortcutAction> keyboardShortcutActionSubject;

    Store& store() { return *store_; }
    MacroImporterExporter& importerExporter() { return *importerExporter_; }

private:
    // Typed-text steps are read before the store exists, so they count their fixture numbers through this.
    class StoreFixtureCounter final : public FixtureCounter {
    public:
        std::int64_t nextFixtureID(const Uuid& actionID) const override;
        void recordFixtureID(const Uuid& actionID, std::int64_t fixtureID) override;
        Store* store = nullptr;
    };

    std::shared_ptr<StoreFixtureCounter> fixtures_ = std::make_shared<StoreFixtureCounter>();
    std::unique_ptr<Store> store_;
    std::unique_ptr<MacroImporterExporter> importerExporter_;
};

} // namespace quillory
