#include "app/AppContext.h"

#include "actions/ActionKinds.h"
#include "browser/DataDirectory.h"
#include "model/Localized.h"

namespace quillory {

std::int64_t AppContext::StoreFixtureCounter::nextFixtureID(const Uuid& actionID) const {
    return store ? store->nextFixtureID(actionID) : nextFixtureIDAfter(std::nullopt);
}

void AppContext::StoreFixtureCounter::recordFixtureID(const Uuid& actionID, std::int64_t fixtureID) {
    if (store) store->recordFixtureID(actionID, fixtureID);
}

AppContext::AppContext(platform::Platform& services, Options options)
    : platform(services),
      logger(Logger::Services{
          .files = services.files,
          .defaults = services.defaults,
          .bundle = services.bundle,
          .zipWriter = services.zipWriter,
          .clock = services.dispatcher.clock(),
          .locale = locale,
          .console = options.console,
          .revealInFileViewer = [&services](const platform::Path& path) {
              services.workspace.revealInFileManager({path});
          },
      }),
      sealed(services.bundle, services.sealer, logger),
      settings(services.defaults, services.files),
      undoManager(services.dispatcher.mainQueue()) {
    useLocalizer(localizer);
    // The start-up order: the data folder exists before the store first loads and saves.
    ensureDataDirectory(services.files);
    registerAllActionKinds(registry, {.fixtures = fixtures_,
                                      .clicks = {.ownBundleIdentifier = services.bundle.bundleIdentifier()}});
    store_ = std::make_unique<Store>(Store::Services{
        .file = {services.files, services.fileWatcher, settings, sealed, logger, services.dispatcher, registry,
                 options.console},
        .undoManager = undoManager,
        .commands = keyboardShortcutActionSubject,
        .nextTip = [] { return std::string(); },
    });
    fixtures_->store = store_.get();
    importerExporter_ = std::make_unique<MacroImporterExporter>(MacroImporterExporter::Services{
        .files = services.files,
        .sealed = sealed,
        .log = logger,
        .registry = registry,
        .context = {services.dispatcher.clock(), *store_, undoManager, &logger},
        .settings = settings,
    });
}

AppContext::~AppContext() {
    // Step titles look texts up through the process-wide localizer, which must not outlive ours.
    useEnglishTexts();
}

} // namespace quillory
